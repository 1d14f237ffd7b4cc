#!/usr/bin/env python3
"""Writes the entity classes and the model builder of Services/DataModel.

The model of the store is written once, here: run this script after changing
it (python3 Services/DataModel/generate_entities.py) and commit its output.
Attribute and relationship names keep the model's capitalisation; the class
accessors are named after them.
"""
import os

S, I, D, B, T = "String", "Integer", "Double", "Boolean", "Date"

# entity name, class name, attributes [(name, type, indexed)],
# relationships [(name, destination entity, inverse, kind, rule)], kind:
# "one" (holds the key unless the inverse holds it), "one*" (one-to-one:
# this side holds the key), "many"; rule "cascade" or "nullify".
MODEL = [
    ("Directories", "LMDirectory",
     [("DirectoryId", S, True), ("Type", S, True), ("Name", S), ("Icon", S), ("DirectoryUrl", S),
      ("Version", S), ("DisclaimerDisplay", S), ("Premium", I), ("Accelerator", B), ("FirstInSearch", B),
      ("SecondInSearch", B), ("ThirdInSearch", B), ("UseOnSearchFilter", B), ("DisplayIcon", B),
      ("DisplayBrand", B)],
     [("UserAccount", "UserAccounts", "Directory", "one", "nullify"),
      ("Capabilities", "Capabilities", "Directory", "one", "nullify"),
      ("serviceNearby", "ServiceInfo", "directory", "one", "nullify"),
      ("Accounts", "DirectoryAccounts", "Directory", "many", "nullify"),
      ("Disclaimers", "Disclaimers", "Directory", "many", "nullify"),
      ("Messages", "InfoMessages", "Directory", "many", "nullify"),
      ("Services", "Services", "Directory", "many", "nullify"),
      ("JobInformation", "JobHistory", "Directory", "many", "nullify"),
      ("Directory", "Directories", "", "many", "nullify")]),
    ("UserAccounts", "UserAccount",
     [("Email", S), ("UserTag", S), ("IsActivated", B), ("SentEmail", B), ("pinMigrated", B),
      ("recommendationCurrentBudget", I), ("recommendationTotalBudget", I), ("recommendationResetDays", I)],
     [("Directory", "Directories", "UserAccount", "one*", "nullify")]),
    ("Capabilities", "Capability",
     [("FileTypesSupported", S), ("ExcludeFileTypesBeforeSubmit", S), ("contentDeliveryMethods", S),
      ("servicedCountries", S), ("jobMaximumFiles", I), ("jobMaximumFileSize", D), ("jobQuota", I),
      ("JobSettings", I), ("PrintEmailBody", B), ("SelectableAttachments", B), ("SupportsRecommendation", B),
      ("hideDirectoryAccelerator", I)],
     [("Directory", "Directories", "Capabilities", "one*", "nullify")]),
    ("Services", "Service",
     [("ServiceId", S, True), ("DirectoryId", S), ("ServiceHash", S), ("Status", S), ("Top", I),
      ("Popularity", D), ("XmlOrder", I), ("Settings", I), ("Name", S), ("Display", S), ("Icon", S),
      ("Brand", S), ("SegmentType", I), ("SegmentIcon", S), ("SegmentText", S), ("GeoLatitude", D),
      ("GeoLongitude", D), ("GeoDistance", D), ("GeoDistanceRank", I), ("CompanyName", S),
      ("CompanyDepartment", S), ("CompanyOrganization", S), ("CompanyLogo", S), ("ConnectionType", I),
      ("ConnectionData", S), ("DeviceType", I), ("DeviceModelName", S), ("DeviceColor", B),
      ("deviceDuplex", B), ("deviceMediaSize", S), ("NetworkHost", S), ("NetworkHostStatus", S),
      ("NetworkContentAccount", S), ("ReleaseTypeId", I), ("ReleaseTerminalId", I), ("ReleasePaymentId", I),
      ("ReleaseTypeIcon", S), ("ReleaseTypeText", S), ("ReleaseTerminalIcon", S), ("ReleaseTerminalText", S),
      ("ReleasePaymentIcon", S), ("ReleasePaymentText", S)],
     [("Directory", "Directories", "Services", "one", "nullify"),
      ("Favorite", "Favorites", "Service", "one", "cascade"),
      ("LastUsed", "LastUsed", "Service", "one", "cascade"),
      ("Secure", "Secure", "Service", "one", "cascade"),
      ("Links", "Links", "Service", "many", "cascade"),
      ("Sections", "Sections", "Service", "many", "cascade"),
      ("Jobs", "JobHistory", "Service", "many", "nullify")]),
    ("Sections", "Section",
     [("Type", S), ("Title", S), ("Icon", S)],
     [("Service", "Services", "Sections", "one", "nullify"),
      ("SectionTags", "SectionTags", "Section", "many", "cascade")]),
    ("SectionTags", "SectionTag",
     [("Label", S), ("Text", S), ("XmlOrder", I)],
     [("Section", "Sections", "SectionTags", "one", "nullify")]),
    ("Links", "Link",
     [("Type", S), ("Data", S), ("Text", S)],
     [("Service", "Services", "Links", "one", "nullify"),
      ("ServiceInfo", "ServiceInfo", "Links", "one", "nullify")]),
    ("JobHistory", "JobInfo",
     [("JobId", S, True), ("ServiceId", S), ("isLocalJob", B), ("Timestamp", T), ("StatusCode", I),
      ("StatusMessage", S), ("StatusDetailedMessage", S), ("StatusLinkText", S), ("StatusLinkUrl", S),
      ("FileMessage", S), ("UploadStartedAt", T), ("externalReleaseDone", B), ("SessionId", S),
      ("SessionMarker", S), ("SessionPlacement", I), ("SourceApplication", S), ("SourceDevice", S),
      ("SuggestionsSource", S), ("ReleaseCode", S), ("ReleaseCodeLabel", S), ("ReleaseCodeExpiration", T),
      ("ReleaseUser", S), ("ReleaseUserLabel", S), ("ReleaseUserExpiration", T), ("ReleaseTypeId", I),
      ("ReleaseTerminalId", I), ("ReleasePaymentId", I), ("ReleaseTypeIcon", S), ("ReleaseTypeText", S),
      ("ReleaseTerminalIcon", S), ("ReleaseTerminalText", S), ("ReleasePaymentIcon", S),
      ("ReleasePaymentText", S)],
     [("Directory", "Directories", "JobInformation", "one", "nullify"),
      ("Service", "Services", "Jobs", "one", "nullify"),
      ("ServiceInfo", "ServiceInfo", "JobInformation", "one", "cascade"),
      ("SuggestedServices", "ServiceInfo", "RequestJobInfo", "many", "cascade"),
      ("Files", "FileInfo", "JobInformation", "many", "cascade"),
      ("Messages", "InfoMessages", "JobInformation", "many", "cascade"),
      ("transactions", "TransactionEntry", "jobInformation", "many", "cascade"),
      ("transports", "TransportData", "jobInformation", "many", "cascade")]),
    ("FileInfo", "FileInfo",
     [("Name", S), ("Url", S), ("FileSize", S), ("Progress", I), ("Status", S), ("Ranges", S),
      ("Release", S), ("ReceivedAt", T)],
     [("JobInformation", "JobHistory", "Files", "one", "nullify")]),
    ("TransportData", "TransportData",
     [("type", S), ("field", S)],
     [("jobInformation", "JobHistory", "transports", "one", "nullify")]),
    ("TransactionEntry", "TransactionEntry",
     [("type", S), ("label", S), ("url", S), ("icon", S), ("cookies", S), ("disclaimer", S)],
     [("jobInformation", "JobHistory", "transactions", "one", "nullify")]),
    ("ServiceInfo", "ServiceInfo",
     [("Name", S), ("Display", S), ("Type", S), ("GeoDistance", S), ("GeoDistanceRank", I),
      ("GeoLatitude", D), ("GeoLongitude", D), ("xmlOrder", I)],
     [("JobInformation", "JobHistory", "ServiceInfo", "one*", "nullify"),
      ("RequestJobInfo", "JobHistory", "SuggestedServices", "one", "nullify"),
      ("directory", "Directories", "serviceNearby", "one*", "nullify"),
      ("Links", "Links", "ServiceInfo", "many", "nullify")]),
    ("InfoMessages", "InfoMessage",
     [("Text", S)],
     [("JobInformation", "JobHistory", "Messages", "one", "nullify"),
      ("Directory", "Directories", "Messages", "one", "nullify")]),
    ("DirectoryAccounts", "DirectoryAccount",
     [("Email", S), ("Purpose", S), ("Name", S)],
     [("Directory", "Directories", "Accounts", "one", "nullify")]),
    ("Disclaimers", "Disclaimer",
     [("Title", S), ("Text", S), ("LinkUrl", S), ("LinkText", S), ("UserAgrees", B), ("ShowAgain", B)],
     [("Directory", "Directories", "Disclaimers", "one", "nullify")]),
    ("LastUsed", "LastUsed", [("Timestamp", T)],
     [("Service", "Services", "LastUsed", "one*", "nullify")]),
    ("Favorites", "Favorite", [("Timestamp", T)],
     [("Service", "Services", "Favorite", "one*", "nullify")]),
    ("Secure", "Secure", [],
     [("Service", "Services", "Secure", "one*", "nullify")]),
    ("HostSecurity", "HostSecurity",
     [("host", S, True), ("scheme", S, True), ("securityLevel", I), ("isTrusted", B), ("expirationDate", T),
      ("updatedDate", T), ("certificateFingerprint", S), ("certificateSubject", S),
      ("certificateIssuer", S)], []),
    ("KVACPrinter", "KVACPrinter", [("ip", S), ("lastUsed", T)], []),
    ("JobSettings", "JobSettings", [("directory", S, True), ("bitmask", I)],
     [("settingTypes", "SettingType", "jobSetting", "many", "cascade")]),
    ("SettingType", "SettingType", [("mask", I), ("name", S), ("content", S)],
     [("jobSetting", "JobSettings", "settingTypes", "one", "nullify")]),
    ("Settings", "Settings", [("dbLeakCleanup", B)], []),
]

CPP = {S: "std::string", I: "std::int64_t", D: "double", B: "bool", T: "platform::StoreDate"}
GET = {S: "stringAt", I: "integerAt", D: "doubleAt", B: "boolAt", T: "dateAt"}
CLASS = {e: c for e, c, _, _ in MODEL}
DOC = {
    "LMDirectory": "One print directory: the public print locations, a partner directory, the enterprise\n// server or the local Wi-Fi printers.",
    "UserAccount": "The user's credential on one directory.",
    "Capability": "What a directory accepts (file types, sizes, job settings).",
    "Service": "One printer or print location of a directory.",
    "Section": "One descriptive section of a service.",
    "SectionTag": "One labelled line of a section.",
    "Link": "One link of a service or of a service summary.",
    "JobInfo": "One print job.",
    "FileInfo": "One file of a job.",
    "TransportData": "One transport field of a job, sent back when the job is closed.",
    "TransactionEntry": "One transaction step of a job (\"FIN\" is the external checkout).",
    "ServiceInfo": "A service summary: the service of a job, a location suggested for a job, or a\n// directory's nearby location.",
    "InfoMessage": "One message text of a job or of a directory.",
    "DirectoryAccount": "A contact account listed by a directory.",
    "Disclaimer": "One term of use of a directory.",
    "LastUsed": "A service printed to lately; the list keeps at most 20 rows.",
    "Favorite": "A service the user marked as favourite.",
    "Secure": "A service that the latest reply header of its directory listed as secure.",
    "HostSecurity": "The connection security learned for one server (host and scheme).",
    "KVACPrinter": "A printer address used with the access-control print server.",
    "JobSettings": "The job options an enterprise directory supports.",
    "SettingType": "One job option of a directory's job settings.",
    "Settings": "The one row of framework flags.",
}
NOT_ON_SERVER = {"Link", "Section", "SectionTag"}
HEADER_EXTRA = {
    "LMDirectory": """
    // The directory's type mapped to its code, without regard to case; a
    // missing type counts as enterprise.
    bool isEnterprise() const;
    bool isPPL() const;
    bool isWIFI() const;
""",
}
SRC_EXTRA = {
    "LMDirectory": """
bool LMDirectory::isEnterprise() const {
    return PPLConfigurationConstants::DirectoryType(Type()) == DirectoryTypeCode::ENTERPRISE;
}
bool LMDirectory::isPPL() const { return PPLConfigurationConstants::DirectoryType(Type()) == DirectoryTypeCode::PPL; }
bool LMDirectory::isWIFI() const { return PPLConfigurationConstants::DirectoryType(Type()) == DirectoryTypeCode::WIFI; }
""",
}
SRC_INCLUDES = {"LMDirectory": ['"Services/Helpers/PPLConfigurationConstants.h"']}


def cap(name):
    return name[0].upper() + name[1:]


def attrs(entity):
    return [(a[0], a[1], len(a) > 2 and a[2]) for a in entity[2]]


def gen_header(entity):
    ename, cls, _, rels = entity
    deps = sorted({CLASS[r[1]] for r in rels} - {cls})
    out = ["// Generated by Services/DataModel/generate_entities.py from the store's model.",
           "#pragma once", "", "#include <cstdint>", "#include <memory>", "#include <optional>",
           "#include <string>", "#include <vector>", "", '#include "Platform/Store/ManagedObject.h"', "",
           "namespace lumora {", ""]
    for d in deps:
        out.append(f"class {d};")
    if deps:
        out.append("")
    out.append(f"// {DOC[cls]}")
    out.append(f"class {cls} : public platform::ManagedObject {{")
    out.append("public:")
    out.append(f'    static constexpr const char* kEntityName = "{ename}";')
    out.append("")
    for a, t, _ in attrs(entity):
        out.append(f"    std::optional<{CPP[t]}> {a}() const;")
        out.append(f"    void set{cap(a)}(std::optional<{CPP[t]}> value);")
    for r in rels:
        name, dest, _, kind, _ = r
        dc = f"lumora::{CLASS[dest]}"
        if kind == "many":
            out.append(f"    std::vector<std::shared_ptr<{dc}>> {name}() const;")
            out.append(f"    void add{cap(name)}Object(const std::shared_ptr<{dc}>& value);")
            out.append(f"    void remove{cap(name)}Object(const std::shared_ptr<{dc}>& value);")
            out.append(f"    void add{cap(name)}(const std::vector<std::shared_ptr<{dc}>>& values);")
            out.append(f"    void remove{cap(name)}(const std::vector<std::shared_ptr<{dc}>>& values);")
        else:
            out.append(f"    std::shared_ptr<{dc}> {name}() const;")
            out.append(f"    void set{cap(name)}(const std::shared_ptr<{dc}>& value);")
    if cls in NOT_ON_SERVER:
        out += ["", "    // Not stored: marks a row that the latest reply did not name again; false",
                "    // on a fresh object and after the object is fetched anew.",
                "    bool notOnServer() const { return notOnServer_; }",
                "    void setNotOnServer(bool value) { notOnServer_ = value; }"]
    if cls in HEADER_EXTRA:
        out.append(HEADER_EXTRA[cls].rstrip("\n"))
    if cls in NOT_ON_SERVER:
        out += ["", "protected:", "    void willTurnIntoFault() override { notOnServer_ = false; }", "",
                "private:", "    bool notOnServer_ = false;"]
    out += ["};", "", "}  // namespace lumora", ""]
    return "\n".join(out)


def gen_source(entity):
    ename, cls, _, rels = entity
    deps = sorted({CLASS[r[1]] for r in rels} - {cls})
    out = ["// Generated by Services/DataModel/generate_entities.py from the store's model.",
           f'#include "Services/DataModel/{cls}.h"', ""]
    includes = [f'"Services/DataModel/{d}.h"' for d in deps] + SRC_INCLUDES.get(cls, [])
    for inc in includes:
        out.append(f"#include {inc}")
    if includes:
        out.append("")
    out.append("namespace lumora {")
    out.append("")
    for slot, (a, t, _) in enumerate(attrs(entity)):
        out.append(f"std::optional<{CPP[t]}> {cls}::{a}() const {{ return {GET[t]}({slot}); }}")
        out.append(f"void {cls}::set{cap(a)}(std::optional<{CPP[t]}> value) {{")
        out.append(f"    setAt({slot}, value ? platform::Value(*value) : platform::Value());")
        out.append("}")
    for idx, r in enumerate(rels):
        name, dest, _, kind, _ = r
        dc = "lumora::" + CLASS[dest]
        if kind == "many":
            out.append(f"std::vector<std::shared_ptr<{dc}>> {cls}::{name}() const {{ return downcast<{dc}>(toManyAt({idx})); }}")
            out.append(f"void {cls}::add{cap(name)}Object(const std::shared_ptr<{dc}>& value) {{ addToManyAt({idx}, value); }}")
            out.append(f"void {cls}::remove{cap(name)}Object(const std::shared_ptr<{dc}>& value) {{ removeToManyAt({idx}, value); }}")
            out.append(f"void {cls}::add{cap(name)}(const std::vector<std::shared_ptr<{dc}>>& values) {{")
            out.append(f"    for (const auto& v : values) addToManyAt({idx}, v);")
            out.append("}")
            out.append(f"void {cls}::remove{cap(name)}(const std::vector<std::shared_ptr<{dc}>>& values) {{")
            out.append(f"    for (const auto& v : values) removeToManyAt({idx}, v);")
            out.append("}")
        else:
            out.append(f"std::shared_ptr<{dc}> {cls}::{name}() const {{ return std::static_pointer_cast<{dc}>(toOneAt({idx})); }}")
            out.append(f"void {cls}::set{cap(name)}(const std::shared_ptr<{dc}>& value) {{ setToOneAt({idx}, value); }}")
    if cls in SRC_EXTRA:
        out.append(SRC_EXTRA[cls].rstrip("\n"))
    out += ["", "}  // namespace lumora", ""]
    return "\n".join(out)


def gen_model():
    out = ["// Generated by Services/DataModel/generate_entities.py from the store's model.",
           '#include "Services/DataModel/ServiceDataModel.h"', ""]
    for _, cls, _, _ in MODEL:
        out.append(f'#include "Services/DataModel/{cls}.h"')
    out += ["", "namespace lumora {", "", "void ServiceDataModel::addEntities(platform::ManagedObjectModel& model) {",
            "    using platform::AttributeType;", "    using platform::DeleteRule;"]
    for ename, cls, _, rels in MODEL:
        out.append(f'    {{\n        auto& e = model.addEntity("{ename}", [] {{ return std::make_shared<{cls}>(); }});')
        for a, t, idx in attrs((ename, cls, _, rels)):
            out.append(f'        e.addAttribute("{a}", AttributeType::{t}{", true" if idx else ""});')
        for name, dest, inv, kind, rule in rels:
            r = "DeleteRule::Cascade" if rule == "cascade" else "DeleteRule::Nullify"
            if kind == "many":
                out.append(f'        e.addToMany("{name}", "{dest}", "{inv}", {r});')
            else:
                stores = ", true" if kind == "one*" else ""
                out.append(f'        e.addToOne("{name}", "{dest}", "{inv}", {r}{stores});')
        out.append("    }")
    out += ["}", "", "}  // namespace lumora", ""]
    return "\n".join(out)


def write(path, text):
    old = open(path).read() if os.path.exists(path) else None
    if old != text:
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for entity in MODEL:
        write(os.path.join(here, entity[1] + ".h"), gen_header(entity))
        write(os.path.join(here, entity[1] + ".cpp"), gen_source(entity))
    write(os.path.join(here, "ServiceDataModelEntities.cpp"), gen_model())
