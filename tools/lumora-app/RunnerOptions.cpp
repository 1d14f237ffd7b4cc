/*
 * Describes the runner's command line as a table of options, each with its flag, a value
 * placeholder, a help text and a function that stores the value. The functions write into the
 * caller's RunnerOptions and return false to refuse a value. Nothing is started or opened here;
 * the set-up functions act on the filled options later, so options that depend on each other may
 * come in any order.
 */
#include "tools/lumora-app/RunnerOptions.h"

#include <cstdlib>

namespace lumora::app {

tools::OptionTable runnerOptionTable(RunnerOptions& options) {
    tools::OptionTable table("lumora-app");
    // Once this is set, setUpRunnerServices makes no built-in cloud simulator, though the Dropbox
    // and Box ones still start.
    table.add({"--cloud", "URL", "the cloud service to use instead of the built-in simulator",
               [&options](const std::string& v) {
                   options.cloud = v;
                   return true;
               }});
    table.add({"--ca-file", "PATH", "a CA certificate (PEM) to trust for that service",
               [&options](const std::string& v) {
                   options.caFile = v;
                   return true;
               }});
    table.add({"--device", "phone480|phone568|tablet", "the device profile (default phone480)",
               [&options](const std::string& v) {
                   // The accepted names stand both here and in the placeholder above; a new
                   // profile has to be added to both.
                   if (v != "phone480" && v != "phone568" && v != "tablet") return false;
                   options.device = v;
                   return true;
               }});
    // An empty placeholder marks an option without a value, and its function ignores the argument.
    table.add({"--landscape", "", "start turned to landscape", [&options](const std::string&) {
                   options.landscape = true;
                   return true;
               }});
    // A folder named here is created if needed and stays after the run, since only a folder the
    // runner made itself is recorded in ownRoot and removed.
    table.add({"--data-root", "DIR",
               "the application's data folder (default: a fresh one, removed at the end)",
               [&options](const std::string& v) {
                   options.dataRoot = v;
                   return true;
               }});
    table.add({"--script", "FILE", "run the commands of FILE (exit status 1 when a step failed)",
               [&options](const std::string& v) {
                   options.script = v;
                   return true;
               }});
    table.add({"--shots", "DIR", "write a picture of the screen after each command and change",
               [&options](const std::string& v) {
                   options.shots = v;
                   return true;
               }});
    table.add({"--serve", "PORT", "serve the screen to a browser on 127.0.0.1:PORT",
               [&options](const std::string& v) {
                   const int port = std::atoi(v.c_str());
                   // atoi gives 0 for text that does not start with a number, so "abc" is refused
                   // by the same test as "0"; 65535 passes and 65536 does not.
                   if (port <= 0 || port > 65535) return false;
                   options.port = port;
                   return true;
               }});
    table.add({"--enterprise", "", "also start an HTTPS enterprise server ($ENTERPRISE in scripts)",
               [&options](const std::string&) {
                   options.enterprise = true;
                   return true;
               }});
    table.add({"--access-control", "", "also start an HTTPS access-control print server ($ACCESS in scripts)",
               [&options](const std::string&) {
                   options.accessControl = true;
                   return true;
               }});
    table.add({"--expired-certificate", "",
               "the enterprise server shows a certificate that has expired (the application refuses it)",
               [&options](const std::string&) {
                   // Turns the enterprise server on as well, because the expired certificate is
                   // only applied while that server is being set up.
                   options.enterprise = true;
                   options.expiredCertificate = true;
                   return true;
               }});
    // Together with --cloud this has no effect beyond a message, as there is no built-in simulator
    // to add the partner to.
    table.add(
        {"--checkout", "",
         "the built-in simulator also offers a partner whose jobs are paid for on its HTTPS checkout page",
         [&options](const std::string&) {
             options.checkout = true;
             return true;
         }});
    table.add({"--mail", "",
               "also start a test mail server, reached as mail.test ($MAILUSER and $MAILPASSWORD in scripts)",
               [&options](const std::string&) {
                   options.mail = true;
                   return true;
               }});
    table.add(
        {"--wifi-printer", "NAME",
         "as root: a Wi-Fi printer NAME on a private network (ippeveprinter; its spool folder is named at "
         "the start)",
         [&options](const std::string& v) {
             // An empty name is refused because setUpWifiPrinter only asks whether a name is
             // present, and would start a printer without one.
             if (v.empty()) return false;
             options.wifiPrinter = v;
             return true;
         }});
    table.add({"--set", "NAME=VALUE",
               "what $NAME stands for in the script's lines (a name of capitals, digits and _)",
               [&options](const std::string& v) {
                   // The first '=' splits the text, so "A=b=c" gives A the value "b=c", while "=x"
                   // and a text without '=' are refused.
                   const auto eq = v.find('=');
                   if (eq == std::string::npos || eq == 0) return false;
                   const std::string name = v.substr(0, eq);
                   // These are the characters withScriptValues accepts after a '$'; a name with
                   // any other could not be matched in a script line.
                   for (const char c : name) {
                       if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
                   }
                   // A repeated name keeps its last value. "NAME=" stores an empty value, which
                   // counts as known, so the terminal is not asked for it.
                   options.values[name] = v.substr(eq + 1);
                   return true;
               }});
    return table;
}

}  // namespace lumora::app
