#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "Platform/Security/Certificate.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/HostSecurity.h"
#include "Simulator/Peers/TestCertificates.h"
#include "tests/support/NginxPeer.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

using namespace lumora::peers;

// The certificates the probe rejects (level 4): one for 127.0.0.1 that
// expired a day ago, one for another host.
inline CertificateRequest expiredCertificateRequest() {
    return {.commonName = "127.0.0.1",
            .ipAddresses = {"127.0.0.1"},
            .validFrom = -std::chrono::hours(48),
            .validFor = std::chrono::hours(24),
            .selfSigned = true};
}
inline CertificateRequest otherHostCertificateRequest() {
    return {.commonName = "other.example", .dnsNames = {"other.example"}, .selfSigned = true};
}

// A test CA, one certificate per case, and a private nginx with one HTTPS
// server block per certificate plus a plain one ("plain"). The CA's own
// certificate is written as ca.crt. A failed nginx start leaves `nginx`
// empty and says why in `startError`, so each test can fail with it.
struct CertificateSites {
    CertificateSites(const std::string& folderName, const std::map<std::string, CertificateRequest>& requests)
        : folder(folderName) {
        std::vector<NginxSite> sites;
        for (const auto& [name, request] : requests) {
            issued[name] = ca.issue(request);
            TestCertificateAuthority::writeFiles(issued[name], folder.path(), name);
            sites.push_back({name, folder.path() / (name + ".crt"), folder.path() / (name + ".key")});
        }
        sites.push_back({"plain", {}, {}});
        TestCertificateAuthority::writeFiles(ca.certificate(), folder.path(), "ca");
        try {
            nginx = std::make_unique<NginxPeer>(folder.path() / "nginx", sites);
        } catch (const std::exception& e) {
            startError = e.what();
        }
    }

    std::string fingerprintOf(const std::string& site) const {
        return platform::Certificate::fromDer(issued.at(site).der)->sha256Fingerprint();
    }

    TempDir folder;
    TestCertificateAuthority ca;
    std::map<std::string, IssuedCertificate> issued;
    std::unique_ptr<NginxPeer> nginx;
    std::string startError;
};

// Stores the user's trust in one certificate of an HTTPS host, as the
// settings would after the user agreed.
inline void storeTrustedCertificate(const std::string& host, const std::string& fingerprint) {
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    auto row = context->insertNew<HostSecurity>();
    row->setHost(host);
    row->setScheme("https");
    row->setSecurityLevel(1);
    row->setIsTrusted(true);
    row->setCertificateFingerprint(fingerprint);
    if (!context->save()) throw std::runtime_error("could not store the trusted certificate");
}

}  // namespace lumora::test
