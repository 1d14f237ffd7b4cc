#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Simulator/AccessControlState.h"
#include "Simulator/CheckoutState.h"
#include "Simulator/PrintState.h"
#include "Simulator/RetailState.h"

namespace lumora::sim {

// What the simulated cloud service remembers. Plain records; routes read and
// change them under `mutex`. Later paths add what they need.
struct SimAccount {
    std::string email;
    std::string userTag;
    std::string pin;
    bool activated = false;
    // The code mailed by the last activation request, and the link
    // template it was mailed with.
    std::string activationCode;
    std::string verificationTemplate;
};

// One activation mail the service sent: to whom, the code, and the link
// made from the application's template with the code in place of its
// marker (empty when the request sent no template).
struct SimMail {
    std::string to;
    std::string code;
    std::string link;
};

// A link of a service or of a directory's nearby location: its kind
// ("PHONE", "MAP", "EMAIL"), its target (a number, a web or e-mail address)
// and the text shown for it.
struct SimLink {
    std::string type;
    std::string data;
    std::string text = {};
};

// A titled block of a service's details ("CONTACT", "OPERATION", ...) and
// its lines, each a label and a text.
struct SimSection {
    std::string type;
    std::string title;
    std::vector<std::pair<std::string, std::string>> tags = {};
};

struct SimService {
    std::string serviceId;
    std::string name;
    std::string networkHost;
    // Metres from the searching device, as a nearby search reports it;
    // empty: no location.
    std::string distance = {};
    // Where it stands, in degrees, as the map pins it; empty: not sent.
    std::string latitude = {};
    std::string longitude = {};
    // The line that describes it under its name; empty: not sent.
    std::string display = {};
    // What the device states of itself: colour and duplex "yes" or "no", the
    // paper sizes as a comma-separated list ("Letter,A4"); empty: not
    // stated, which the application tells apart from "no".
    std::string deviceColor = {};
    std::string deviceDuplex = {};
    std::string deviceMediaSize = {};
    std::vector<SimSection> sections = {};
    std::vector<SimLink> links = {};
    // The company behind it; empty: not sent.
    std::string companyName = {};
    std::string companyDepartment = {};
    std::string companyOrganization = {};
    // A secure queue: the enterprise server's replies name it in their
    // header, which is how the application learns which queues hold jobs
    // until they are released at a printer.
    bool secure = false;
};

// One of a directory's terms of use; the link is sent only with a URL.
struct SimDisclaimer {
    std::string title;
    std::string text;
    std::string linkUrl = {};
    std::string linkText = {};
};

struct SimDirectory {
    std::string directoryId;
    std::string type;  // "PPL", "PARTNER", "ENTERPRISE", ...
    std::string name;
    std::vector<SimService> services;
    // What the directory list says of it (AccountRoutes.cpp); `listed`
    // false leaves it out of the list.
    bool listed = true;
    // Its services answer searches by words only, not the device's nearby
    // search (the empty words), as a chain the service does not count among
    // the device's nearest printers.
    bool keywordSearchOnly = false;
    std::string version = "1.0";
    int premium = 0;
    std::string icon;
    std::vector<std::pair<std::string, std::string>> capabilities;  // type, value
    std::vector<std::pair<std::string, std::string>> contacts;      // purpose, e-mail
    std::vector<SimDisclaimer> disclaimers;                         // in the order the reply lists them
    // "ALWAYS" asks for the terms before every job; anything else only
    // until each one is agreed.
    std::string disclaimerDisplay = "once";
    std::vector<std::string> messages;
    // Its nearest location, as the directory list summarises it.
    std::string nearbyName;  // no nearby summary when empty
    std::string nearbyDistance;
    std::string nearbyDisplay = {};
    std::string nearbyLatitude = {};  // degrees; empty: not sent
    std::string nearbyLongitude = {};
    std::vector<SimLink> nearbyLinks = {};
};

struct SimJob {
    std::string jobId;
    std::string serviceId;
    std::string userTag;
    int state = 1;
    std::vector<std::string> files;
};

// One job option an enterprise server offers.
struct SimSettingType {
    int mask = 0;
    std::string name;
    std::string content;
};

// An enterprise directory's job options. `directoryAttribute` is what the
// reply states as the directory (normally its id); `bareRoot` answers the
// list without a cloud envelope.
struct SimJobSettings {
    std::string directoryAttribute;
    std::string bitmask;
    std::vector<SimSettingType> types;
    bool bareRoot = false;
};

struct SimRecommendation {
    std::string directoryId;
    std::string serviceId;
    int votes = 0;
};

struct CloudState {
    std::mutex mutex;
    std::map<std::string, SimAccount> accountsByTag;
    std::map<std::string, SimDirectory> directories;
    std::map<std::string, SimJob> jobs;
    int nextJobNumber = 1;
    // Directory images by "<directory id>/<image name>": the bytes served.
    std::map<std::string, std::string> directoryImages;
    // Job options by directory id.
    std::map<std::string, SimJobSettings> jobSettings;
    // Votes received, and the user's budget the replies report.
    std::vector<SimRecommendation> recommendations;
    int recommendationBudget = 10;
    int recommendationTotal = 10;
    int recommendationResetDays = 30;
    // Sign-up: tags issued so far, and whether a new tag is issued already
    // activated (info tag 10) instead of needing activation (11).
    int issuedUserTags = 0;
    bool issueActivatedTags = false;
    // When set, every activation request mails this code instead of one of
    // its own: a person running the simulator by hand types it in.
    std::string mailedActivationCode;
    // Every activation mail sent, oldest first.
    std::vector<SimMail> mails;
    // The access-control print server (AccessControlRoutes.cpp).
    SimAccessControl accessControl;
    // Print jobs (PrintRoutes.cpp).
    SimPrintState print;
    // The photo-print retailer (RetailRoutes.cpp).
    SimRetail retail;
    // Checkout pages this simulator serves (CheckoutRoutes.cpp).
    SimCheckoutPages checkoutPages;
};

}  // namespace lumora::sim
