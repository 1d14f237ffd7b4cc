/*
 * Builds the command-line table of lumora-main, in which each option's callback stores its value
 * in the caller's MainJobOptions. An option that is not given leaves its field at the default.
 */
#include "tools/lumora-main/MainJobOptions.h"

namespace lumora {

tools::OptionTable mainJobOptionTable(MainJobOptions& options) {
    tools::OptionTable table("lumora-main");
    table.add({"--cloud", "URL", "use an already running cloud service instead of starting the simulator",
               [&options](const std::string& v) {
                   options.cloud = v;
                   return true;
               }});
    table.add({"--activation-code", "CODE", "the code that service mailed (else asked for on standard input)",
               [&options](const std::string& v) {
                   options.activationCode = v;
                   return true;
               }});
    table.add({"--ca-file", "PATH", "a CA certificate (PEM) to trust for that service",
               [&options](const std::string& v) {
                   options.caFile = v;
                   return true;
               }});
    // The help text takes the default from the constant, so the two cannot differ.
    table.add({"--email", "ADDRESS",
               std::string("where the activation mail goes (default ") + MainJobOptions::kDefaultEmail + ")",
               [&options](const std::string& v) {
                   // An empty address is refused before it can replace the default; the other
                   // options store whatever they get.
                   if (v.empty()) return false;
                   options.email = v;
                   return true;
               }});
    return table;
}

}  // namespace lumora
