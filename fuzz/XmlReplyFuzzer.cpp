// A cloud reply read by the XML dispatcher with every reply parser behind it
// (reply header, services, jobs, directory list, job settings) into a fresh
// store, and the same bytes read as an access-control file list.
//
// What must hold: a parse either fails and says why, or its rows save and
// read back in another context with the values the parse gave them; reading
// the same reply again over its own rows (the update path) holds to the same;
// a complete file list written out again reads back as the same list.
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Store/StoreError.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Parsers/DirectoryXmlParser.h"
#include "Services/Parsers/JobSettingsXmlParser.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Parsers/KVACParser.h"
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "Services/Parsers/XmlParserHelper.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

// The directories a reply is read against; which one owns the reply is
// picked by the input's length, so that the seeds stay plain replies.
struct DirectoryKind {
    const char* id;
    const char* type;
};
constexpr DirectoryKind kDirectories[] = {
    {"lumora", "ENTERPRISE"}, {"lumoraPPL", "PPL"}, {"partnerA", "PARTNER"}};

// A store holding only the directories, made on first use.
const std::filesystem::path& templateStore() {
    static const std::filesystem::path file = [] {
        const auto folder = dataRoot() / "template";
        {
            DataModelService store(folder);
            require(store.persistentStoreCoordinator()->hasStore(), "a fresh store opens");
            auto setup = store.newPrivateContext();
            for (const auto& kind : kDirectories) {
                auto directory = setup->insertNew<LMDirectory>();
                directory->setDirectoryId(kind.id);
                directory->setType(kind.type);
                directory->setName(kind.id);
            }
            platform::StoreError error;
            require(setup->save(&error), "the directories save", error.description);
        }
        return folder / DataModelService::kStoreFileName;
    }();
    return file;
}

bool sameValue(const platform::Value& a, const platform::Value& b) {
    if (std::holds_alternative<double>(a) && std::holds_alternative<double>(b)) {
        const double x = std::get<double>(a);
        const double y = std::get<double>(b);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

struct Snapshot {
    platform::ObjectId id;
    std::map<std::string, platform::Value> values;
};

// Every row the context is about to write, with its attribute values.
std::vector<Snapshot> pendingRows(LMManagedObjectContext& context) {
    std::vector<Snapshot> rows;
    auto take = [&](const std::vector<std::shared_ptr<platform::ManagedObject>>& objects) {
        for (const auto& object : objects) {
            Snapshot snapshot{object->objectId(), {}};
            for (const auto& attribute : object->entity().attributes()) {
                snapshot.values[attribute.name] = object->valueForKey(attribute.name);
            }
            rows.push_back(std::move(snapshot));
        }
    };
    take(context.insertedObjects());
    take(context.updatedObjects());
    return rows;
}

// One parse of the reply as the task executor runs it: header parser first,
// then the section parsers, each given the task's context and directory; the
// context is saved only when the parse succeeded.
void parseIntoStore(const std::string& xml, DataModelService& store, const DirectoryKind& kind) {
    auto context = store.newPrivateContext();
    std::shared_ptr<LMDirectory> directory;
    if (auto found =
            context->fetch<LMDirectory>(DataModelService::fetchDirectoryWithIdAndType(kind.id, kind.type));
        !found.empty()) {
        directory = found.front();
    }
    require(directory != nullptr, "the owning directory is stored");

    XmlParserHelper helper(xml);
    std::vector<std::shared_ptr<Parser>> parsers = {
        std::make_shared<ResponseHeaderXmlParser>(), std::make_shared<ServicesXmlParser>(),
        std::make_shared<JobXmlParser>(), std::make_shared<DirectoryXmlParser>(),
        std::make_shared<JobSettingsXmlParser>()};
    for (const auto& parser : parsers) {
        parser->setContext(context);
        parser->setDirectory(directory);
        helper.addDelegate(parser);
    }
    const bool ok = helper.parse();
    for (const auto& parser : parsers) helper.deleteDelegate(parser.get());
    if (!ok) {
        require(!helper.errorDescription().empty() || helper.wasAborted(), "a failed parse says why");
        context->rollback();
        return;
    }

    const auto rows = pendingRows(*context);
    std::vector<platform::ObjectId> deleted;
    for (const auto& object : context->deletedObjects()) deleted.push_back(object->objectId());
    platform::StoreError error;
    require(context->save(&error), "the rows of a parsed reply save", error.description);

    auto reader = store.newPrivateContext();
    for (const auto& row : rows) {
        auto stored = reader->objectWithId(row.id);
        require(stored != nullptr, "a saved row reads back", row.id.description());
        for (const auto& [name, value] : row.values) {
            require(sameValue(stored->valueForKey(name), value), "a saved value reads back as written", name);
        }
    }
    for (const auto& id : deleted) {
        require(reader->objectWithId(id) == nullptr, "a deleted row is gone", id.description());
    }
}

std::string escapedText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string fileListXml(const std::vector<KVACFile>& files) {
    std::string xml = "<Files>";
    for (const auto& f : files) {
        xml += "<File><Guid>" + escapedText(f.guid()) + "</Guid><JobName>" + escapedText(f.jobName()) +
               "</JobName><ApplicationName>" + escapedText(f.applicationName()) +
               "</ApplicationName><TotalPages>" + std::to_string(f.totalPages()) + "</TotalPages><Size>" +
               std::to_string(f.size()) + "</Size><SubmittedDate>" + escapedText(f.submittedDate()) +
               "</SubmittedDate></File>";
    }
    return xml + "</Files>";
}

void parseFileList(const std::string& xml) {
    KVACParser parser;
    const auto files = parser.parseFiles(std::string_view(xml));
    if (!files || !parser.wasComplete()) return;
    KVACParser again;
    const auto reread = again.parseFiles(std::string_view(fileListXml(*files)));
    require(again.wasComplete(), "a file list written out again is well-formed");
    require(reread == files, "a file list written out again reads back the same");
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    using namespace lumora::fuzz;
    const std::string xml(textOf(data, size));

    // A fresh store per input, so that no input's rows shape another's run:
    // a copy of the store made once with the directories in it (making the
    // schema anew per input would cost most of the run).
    const auto folder = dataRoot() / "store";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(templateStore(), folder / DataModelService::kStoreFileName);
    {
        DataModelService store(folder);
        require(store.persistentStoreCoordinator()->hasStore(), "a fresh store opens");
        const auto& kind = kDirectories[size % std::size(kDirectories)];
        parseIntoStore(xml, store, kind);
        // Again over the rows the first reading left: the update path.
        parseIntoStore(xml, store, kind);
    }
    parseFileList(xml);
    return 0;
}
