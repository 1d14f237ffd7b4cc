/*
 * Turns an account's stored settings into an EmailClient ready for a mail screen. The protocol
 * number picks the branch: 1 sets an IMAP port, TLS and a network-dependent time-out, 0 sets just
 * a POP3 port, and another value sets no port here. Credentials, host and time-out are then
 * applied on every path.
 */
#include "Email/Inbox/MailClientSetup.h"

#include "App/Kit/Screens/ServiceAccess.h"
#include "Platform/Net/Reachability.h"
#include "Services/Facade/KVLumoraService.h"

namespace lumora {

namespace {

constexpr int kImapPortSsl = 993;
constexpr int kImapPort = 143;
constexpr int kPop3PortSsl = 995;
constexpr int kPop3Port = 110;

}  // namespace

std::shared_ptr<EmailClient> makeAccountClient(const std::shared_ptr<EmailAccount>& account,
                                               MailTimeouts timeouts) {
    auto client = std::make_shared<EmailClient>(account);
    // Stays 0 for POP3, and for IMAP when there is no reachability monitor or a connection is
    // still required. With time-outs of 30 on Wi-Fi and 15 on cellular, an IMAP account on
    // cellular gets 15.
    int timeout = 0;
    if (account->emailProtocol() == 1) {
        client->configureMailPort(account->emailUseSSL() ? kImapPortSsl : kImapPort);
        client->configureTLS(account->emailUseTLS());
        auto reach = appService().internetReach();
        if (reach && !reach->connectionRequired()) {
            using Status = platform::Reachability::NetworkStatus;
            switch (reach->currentReachabilityStatus()) {
                case Status::ReachableViaWiFi:
                    timeout = timeouts.wifi;
                    break;
                case Status::ReachableViaWWAN:
                    timeout = timeouts.cellular;
                    break;
                case Status::NotReachable:
                    timeout = timeouts.unreachable;
                    break;
            }
        }
    } else if (account->emailProtocol() == 0) {
        client->configureMailPort(account->emailUseSSL() ? kPop3PortSsl : kPop3Port);
    }
    // A missing setting becomes an empty string, so a half-filled account still yields a client.
    client->configureUsername(account->emailAccount().value_or(""));
    client->configurePassword(account->emailPassword().value_or(""));
    client->configureServer(account->emailHostname().value_or(""));
    client->configureTimeout(timeout);
    return client;
}

}  // namespace lumora
