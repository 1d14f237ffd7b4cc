/*
 * Installs the simulator's HTTP routes for sign-in, tokens, paged listings, downloads and
 * thumbnails, and plays the browser's part in a sign-in. wrap() surrounds each route: it takes a
 * scripted fault, logs the request, stalls or answers as the fault says, and otherwise runs the
 * route and saves the state. A sign-in passes from the page's hidden fields to the decision, which
 * stores a one-time code with its challenge and redirect; the token route trades that code for a
 * token and keeps the token's digest. The simulator's mutex is not recursive, so routes check
 * authorization before they lock it.
 */
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "Platform/Runtime/Runtime.h"
#include "Simulator/DropboxSimulator.h"
#include "Simulator/SimTypes.h"

// The endpoints of the Dropbox simulator. What a route answers is decided
// under the simulator's lock; bodies stream afterwards without it.
namespace lumora::sim {

namespace {

using Json = nlohmann::json;

std::string dbxName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dbxChallenge(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    // Room for the Base64 text and the zero byte that EVP_EncodeBlock adds. A SHA-256 digest has
    // 32 bytes, so this is 4 * 11 + 1 = 45; 44 characters are written, and dropping the one "="
    // leaves the 43 of a PKCE S256 challenge.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(length));
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == '=') text.pop_back();
    // From the standard Base64 alphabet to the URL one, which PKCE uses.
    for (auto& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

void dbxJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The tag is the summary up to its first slash: "path/not_found/" gives "path". A summary without
// a slash would be its own tag.
Json dbxError(const std::string& summary) {
    return Json{{"error_summary", summary}, {"error", {{".tag", summary.substr(0, summary.find('/'))}}}};
}

// The picture kinds Dropbox makes thumbnails of, by their extension.
bool dbxHasThumbnail(const std::string& lowerName) {
    const auto dot = lowerName.rfind('.');
    if (dot == std::string::npos) return false;
    static const char* const kinds[] = {"jpg", "jpeg", "png", "tiff", "tif", "gif", "bmp", "webp", "heic"};
    // Compared whole and as it stands with the lower-case list, so the caller must lower the name
    // first.
    const auto extension = lowerName.substr(dot + 1);
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [&](const char* kind) { return extension == kind; });
}

// The type of a PNG or JPEG file by its first bytes; nothing for another.
std::optional<std::string> dbxPictureType(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    // Plain char may be signed, and 0x89 would then read as -119 and not equal 137. A file that is
    // missing or too short fails the gcount() checks and has no type.
    const auto bytes = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (in.gcount() >= 4 && bytes(0) == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G')
        return "image/png";
    if (in.gcount() >= 3 && bytes(0) == 0xff && bytes(1) == 0xd8 && bytes(2) == 0xff) return "image/jpeg";
    return std::nullopt;
}

// The id comes from the lower-case path, so it stays the same over restarts and when a file is
// replaced under another spelling.
Json dbxEntryJson(const DropboxSimulator::Entry& entry) {
    Json json{{".tag", entry.folder ? "folder" : "file"},
              {"name", dbxName(entry.path)},
              {"path_display", entry.path},
              {"path_lower", DropboxSimulator::lowerPath(entry.path)},
              {"id", "id:" + DropboxSimulator::lowerPath(entry.path)}};
    if (!entry.folder) {
        json["size"] = entry.size;
        // Fixed values, the same for each file; a replaced file shows no new date or revision.
        json["server_modified"] = "2026-03-01T10:20:30Z";
        json["client_modified"] = "2026-03-01T10:20:30Z";
        json["rev"] = "015f0000000000000001";
    }
    return json;
}

}  // namespace

void DropboxSimulator::install(httplib::Server& server) {
    // Every request: logged, then its fault, then its route.
    auto wrap = [this](auto route) {
        return [this, route](const httplib::Request& req, httplib::Response& res) {
            // Seven characters are cut for "Bearer ". A missing header or another scheme gives an
            // empty token, which authorized() refuses.
            const std::string bearer = [&] {
                const auto value = req.get_header_value("Authorization");
                return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string();
            }();
            // Outside the lock below, because takeFault() locks the same mutex. It also runs
            // before the logging, so once waitForRequestTo() sees a request, that request's fault
            // has been taken.
            std::optional<Fault> fault = takeFault(req.path);
            {
                std::lock_guard lock(mutex_);
                if (options_.keepRequestLog) {
                    // Whether the token is known is noted on arrival, so a revoke request is
                    // logged as authorized although its route then removes the token.
                    log_.push_back(LoggedRequest{req.method, req.path,
                                                 req.get_header_value("Dropbox-API-Arg"), req.body,
                                                 !bearer.empty() && tokens_.count(tokenDigest(bearer)) > 0});
                }
            }
            // A released stall goes on to the checks below, so one fault can hold a request and
            // then fail it. Only a stop of the simulator ends it here with 503.
            if (fault && fault->stall && !waitInStall()) {
                res.status = 503;
                return;
            }
            if (fault && fault->status) {
                dbxJson(res, fault->status,
                        dbxError(fault->status == 401 ? "invalid_access_token/" : "internal_error/"));
                return;
            }
            route(req, res, bearer, fault);
            // What the request changed is kept before the client hears of it.
            (void)saveState();
        };
    };
    // Locks for itself, so a route calls it before taking the mutex; calling it under the lock
    // would deadlock.
    auto authorized = [this](const std::string& bearer) {
        std::lock_guard lock(mutex_);
        return !bearer.empty() && tokens_.count(tokenDigest(bearer)) > 0;
    };
    // A body that leaves in full, or is cut as the fault says.
    auto cutBody = [](httplib::Response& res, std::string body, const std::string& type,
                      const std::optional<Fault>& fault) {
        sendBody(res, std::move(body), type, fault ? fault->dropAfterBytes : std::nullopt);
    };

    server.Get("/oauth2/authorize", wrap([this](const httplib::Request& req, httplib::Response& res,
                                                const std::string&, const std::optional<Fault>&) {
                   const auto client = req.get_param_value("client_id");
                   const auto redirect = req.get_param_value("redirect_uri");
                   const bool known = client == options_.appKey &&
                                      redirect.rfind("db-" + options_.appKey + "://", 0) == 0 &&
                                      req.get_param_value("response_type") == "code" &&
                                      req.get_param_value("code_challenge_method") == "S256" &&
                                      !req.get_param_value("code_challenge").empty();
                   if (!known) {
                       res.status = 400;
                       res.set_content(
                           "<html><body><h1>Dropbox</h1><p>This application is not known.</p></body></html>",
                           "text/html; charset=utf-8");
                       return;
                   }
                   std::string hidden;
                   // Nothing is stored until the user decides, so the form itself carries the
                   // request. The decision route reads these same names; one missing here would
                   // arrive there empty.
                   for (const char* name : {"client_id", "redirect_uri", "state", "code_challenge"}) {
                       // Escaped because the values come from the query and are placed inside an
                       // attribute.
                       hidden += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
                                 htmlEscaped(req.get_param_value(name)) + "\">";
                   }
                   res.set_content(
                       "<html><head><title>Dropbox sign-in</title></head><body><h1>Dropbox</h1>"
                       "<p>Lumora would like access to the files and folders in your Dropbox.</p>"
                       "<form method=\"post\" action=\"/oauth2/authorize/decide\">" +
                           hidden +
                           "<button name=\"decision\" value=\"deny\">Cancel</button>"
                           "<button name=\"decision\" value=\"allow\">Allow</button></form></body></html>",
                       "text/html; charset=utf-8");
               }));

    server.Post(
        "/oauth2/authorize/decide", wrap([this](const httplib::Request& req, httplib::Response& res,
                                                const std::string&, const std::optional<Fault>&) {
            const auto redirect = req.get_param_value("redirect_uri");
            // Checked again, since the form's values come from the client and need not be those
            // the page was shown with.
            if (req.get_param_value("client_id") != options_.appKey ||
                redirect.rfind("db-" + options_.appKey + "://", 0) != 0) {
                res.status = 400;
                return;
            }
            // The parameter arrives decoded, so it is encoded again for the client to get back
            // exactly the state it sent.
            const auto state = percentEncoded(req.get_param_value("state"));
            // Anything but "allow", a missing decision included, counts as a refusal.
            if (req.get_param_value("decision") != "allow") {
                res.set_redirect(
                    redirect +
                        "?error=access_denied&error_description=The+user+chose+not+to+give+access&state=" +
                        state,
                    302);
                return;
            }
            const auto code = randomHex();
            {
                std::lock_guard lock(mutex_);
                // Ties the code to this challenge and redirect, which the token route compares
                // with what the client presents.
                codes_[code] = Grant{req.get_param_value("code_challenge"), redirect};
            }
            res.set_redirect(redirect + "?code=" + code + "&state=" + state, 302);
        }));

    server.Post("/oauth2/token", wrap([this](const httplib::Request& req, httplib::Response& res,
                                             const std::string&, const std::optional<Fault>&) {
                    // Held for the whole exchange, so two requests with the same code cannot both
                    // find it.
                    std::lock_guard lock(mutex_);
                    const auto grant = codes_.find(req.get_param_value("code"));
                    // Codes are single-use: a wrong verifier spends it too.
                    std::optional<Grant> found;
                    if (grant != codes_.end()) {
                        found = grant->second;
                        codes_.erase(grant);
                    }
                    // The test of found must stay ahead of the uses of found->. Whichever check
                    // fails, the reply is the same, so a client cannot tell an unknown code from a
                    // wrong verifier.
                    if (req.get_param_value("grant_type") != "authorization_code" || !found ||
                        req.get_param_value("client_id") != options_.appKey ||
                        req.get_param_value("redirect_uri") != found->redirect ||
                        dbxChallenge(req.get_param_value("code_verifier")) != found->challenge) {
                        dbxJson(res, 400,
                                Json{{"error", "invalid_grant"},
                                     {"error_description", "code doesn't exist or has expired"}});
                        return;
                    }
                    const auto token = "sl." + randomHex() + randomHex();
                    // The digest alone is kept; the token itself leaves in this reply and cannot
                    // be read back.
                    tokens_[tokenDigest(token)] = true;
                    dbxJson(res, 200,
                            Json{{"access_token", token},
                                 {"token_type", "bearer"},
                                 {"account_id", "dbid:simulated-user"},
                                 {"uid", "4242"}});
                }));

    server.Post("/2/auth/token/revoke", wrap([this](const httplib::Request&, httplib::Response& res,
                                                    const std::string& bearer, const std::optional<Fault>&) {
                    std::lock_guard lock(mutex_);
                    // The erase is also the authorization check: it removes nothing for an unknown
                    // token, so revoking the same token twice gives 401 the second time.
                    if (!tokens_.erase(tokenDigest(bearer))) {
                        dbxJson(res, 401, dbxError("invalid_access_token/"));
                        return;
                    }
                    res.set_content("null", "application/json");
                }));

    auto listPage = [this](const std::string& folder, std::size_t offset) {
        // Called under the lock: the folder's children in the order added.
        std::vector<std::string> children;
        for (const auto& key : order_) {
            // Direct children only: "/photos/trip/map.pdf" has the parent "/photos/trip" and does
            // not appear under "/photos".
            if (DropboxSimulator::parentPath(key) == folder) children.push_back(key);
        }
        Json entries = Json::array();
        // With 60 children and pages of 25 the ranges are 0 to 25, 25 to 50 and 50 to 60, and
        // has_more is true, true, false. The offset counts entries, not pages, so the page size
        // may change between calls.
        const std::size_t end =
            std::min(children.size(), offset + static_cast<std::size_t>(options_.pageSize));
        for (std::size_t i = offset; i < end; ++i) entries.push_back(dbxEntryJson(entries_.at(children[i])));
        const bool more = end < children.size();
        std::string cursor = "c" + randomHex();
        // The last page gets a cursor too; continuing from it lists what was added to the folder
        // since, or nothing.
        cursors_[cursor] = Cursor{folder, end};
        return Json{{"entries", entries}, {"cursor", cursor}, {"has_more", more}};
    };

    server.Post("/2/files/list_folder",
                wrap([this, authorized, listPage, cutBody](const httplib::Request& req,
                                                           httplib::Response& res, const std::string& bearer,
                                                           const std::optional<Fault>& fault) {
                    if (!authorized(bearer)) return dbxJson(res, 401, dbxError("invalid_access_token/"));
                    // Without exceptions, bad JSON parses to a discarded value, which is no object
                    // and so ends in the 400 below.
                    const auto args = Json::parse(req.body, nullptr, false);
                    if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) {
                        res.status = 400;
                        return res.set_content(
                            "Error in call to API function \"files/list_folder\": bad body", "text/plain");
                    }
                    std::lock_guard lock(mutex_);
                    const auto folder = DropboxSimulator::lowerPath(args["path"].get<std::string>());
                    const auto it = entries_.find(folder);
                    if (it == entries_.end() || !it->second.folder) {
                        return dbxJson(res, 409, dbxError("path/not_found/"));
                    }
                    res.status = 200;
                    cutBody(res, listPage(folder, 0).dump(), "application/json", fault);
                }));

    server.Post("/2/files/list_folder/continue",
                wrap([this, authorized, listPage, cutBody](const httplib::Request& req,
                                                           httplib::Response& res, const std::string& bearer,
                                                           const std::optional<Fault>& fault) {
                    if (!authorized(bearer)) return dbxJson(res, 401, dbxError("invalid_access_token/"));
                    const auto args = Json::parse(req.body, nullptr, false);
                    std::lock_guard lock(mutex_);
                    // Unlike list_folder, a malformed body is not a 400 here: it is treated as an
                    // unknown cursor and gets the reset error.
                    const auto cursor =
                        args.is_object() && args.contains("cursor") && args["cursor"].is_string()
                            ? cursors_.find(args["cursor"].get<std::string>())
                            : cursors_.end();
                    if (cursor == cursors_.end()) return dbxJson(res, 409, dbxError("reset/"));
                    // A copy, because the erase below destroys the stored cursor. Each cursor
                    // works once; sending it again gets the reset error, and the client has to
                    // list from the start.
                    const auto [folder, offset] = cursor->second;
                    cursors_.erase(cursor);
                    res.status = 200;
                    cutBody(res, listPage(folder, offset).dump(), "application/json", fault);
                }));

    // A file's bytes from disk: whole, trickled (slow) or cut (a fault).
    auto streamFile = [this](httplib::Response& res, const Entry& entry, const std::string& type,
                             const std::optional<Fault>& fault) {
        // Read once for each reply, so setSlow() affects later downloads and not one already under
        // way.
        bool slow;
        {
            std::lock_guard lock(mutex_);
            slow = slow_;
        }
        // Passed as a function so that the stream can see a stop that happens after it began; the
        // lock is held just for each look.
        streamFileBody(res, entry.local, entry.size, type, fault ? fault->dropAfterBytes : std::nullopt, slow,
                       [this] {
                           std::lock_guard lock(mutex_);
                           return stopping_;
                       });
    };

    auto fileRoute = [this, authorized, streamFile](bool thumbnail) {
        return [this, authorized, streamFile, thumbnail](const httplib::Request& req, httplib::Response& res,
                                                         const std::string& bearer,
                                                         const std::optional<Fault>& fault) {
            if (!authorized(bearer)) return dbxJson(res, 401, dbxError("invalid_access_token/"));
            // The argument travels in a header, not in the body. A missing header reads as empty
            // text, which fails to parse and gets the 400.
            const auto args = Json::parse(req.get_header_value("Dropbox-API-Arg"), nullptr, false);
            if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) {
                res.status = 400;
                return res.set_content("Error in call to API function: bad Dropbox-API-Arg", "text/plain");
            }
            Entry entry;
            {
                std::lock_guard lock(mutex_);
                const auto it = entries_.find(DropboxSimulator::lowerPath(args["path"].get<std::string>()));
                if (it == entries_.end() || it->second.folder)
                    return dbxJson(res, 409, dbxError("path/not_found/"));
                // Copied so that the reply can be made without the lock, whatever happens to the
                // tree meanwhile.
                entry = it->second;
            }
            std::string type = "application/octet-stream";
            if (thumbnail) {
                // The name decides before the bytes are looked at: a PNG stored as "notes.txt" has
                // no thumbnail.
                if (!dbxHasThumbnail(DropboxSimulator::lowerPath(dbxName(entry.path))))
                    return dbxJson(res, 409, dbxError("unsupported_extension/"));
                // The simulator draws no thumbnails: a PNG or JPEG is its
                // own, and a picture of another kind (or bytes that are no
                // picture it can tell) has the sample picture for one.
                const auto own = dbxPictureType(entry.local);
                if (!own) {
                    res.status = 200;
                    res.set_header("Dropbox-API-Result", dbxEntryJson(entry).dump(-1, ' ', true));
                    return res.set_content(DropboxSimulator::samplePicture(), "image/png");
                }
                type = *own;
            }
            res.status = 200;
            res.set_header("Dropbox-API-Result", dbxEntryJson(entry).dump(-1, ' ', true));
            streamFile(res, entry, type, fault);
        };
    };
    server.Post("/2/files/download", wrap(fileRoute(false)));
    server.Post("/2/files/get_thumbnail", wrap(fileRoute(true)));
}

std::optional<std::string> DropboxSimulator::answerSignIn(const std::string& authorizeUrl, bool allow) {
    const std::string base = baseUrl();
    if (authorizeUrl.rfind(base + "/oauth2/authorize?", 0) != 0) return std::nullopt;
    httplib::SSLClient client(options_.host, https_.port());
    client.enable_server_certificate_verification(false);
    const auto target = authorizeUrl.substr(base.size());
    const auto page = client.Get(target);
    if (!page || page->status != 200) return std::nullopt;
    httplib::Params form;
    // Taken from the page and not from the address, so the form sends what a browser would send.
    for (const auto& [name, value] : hiddenFormFields(page->body)) form.emplace(name, value);
    form.emplace("decision", allow ? "allow" : "deny");
    // httplib follows no redirects unless told to, so the 302 arrives here and its Location, in
    // the application's own scheme, can be handed back.
    const auto answer = client.Post("/oauth2/authorize/decide", form);
    if (!answer || answer->status != 302) return std::nullopt;
    return answer->get_header_value("Location");
}

}  // namespace lumora::sim
