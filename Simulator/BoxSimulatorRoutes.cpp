/*
 * Answers the Box simulator's HTTPS endpoints by registering a handler for each path on an httplib
 * server. A request first passes through wrap, which logs it, plays a scripted fault and saves
 * what changed, and on the /2.0 paths also through authorizedOnly, which checks the bearer token.
 * A client goes from the sign-in page to a code, from the code to a pair of tokens, and with the
 * access token to folders, thumbnails and file content, the last by way of a one-time download
 * key. The maps that link these steps are members guarded by mutex_, and answerSignIn plays the
 * browser against the same routes.
 */
#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Simulator/BoxSimulator.h"
#include "Simulator/SimTypes.h"

// The endpoints of the Box simulator. What a route answers is decided under
// the simulator's lock; bodies stream afterwards without it.
namespace lumora::sim {

namespace {

using Json = nlohmann::json;

// Returns nothing, so a handler can answer and leave in one statement with return boxJson(...).
void boxJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The status is repeated inside the body, so callers pass the same number here and to boxJson. The
// code doubles as the message.
Json boxError(int status, const std::string& code) {
    return Json{{"type", "error"}, {"status", status}, {"code", code}, {"message", code}};
}

// Works on its own copy of the name, lower-cased, so "Beach.PNG" matches ".png". Just the listed
// endings count: "scan.tif" passes, "scan.tiff" does not.
bool isImageName(std::string name) {
    // The cast matters for names with non-ASCII bytes: where char is signed these are negative,
    // and std::tolower is undefined for such values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif"}) {
        const std::string e(ext);
        // The length is tested first because the subtraction is unsigned and would wrap for a name
        // shorter than the ending. For "beach.png" it compares 4 characters from position 9 - 4 =
        // 5.
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

// The handlers outlive this call, so the local lambdas they use (route, itemJson, stopping) are
// captured by copy. They also hold this, so the simulator has to exist for as long as the server
// can call them.
void BoxSimulator::install(httplib::Server& server) {
    // Every request: logged, then its fault, then its route.
    auto wrap = [this](auto route) {
        return [this, route](const httplib::Request& req, httplib::Response& res) {
            // The token is what follows "Bearer " (7 characters, matched with its case). A missing
            // header or another scheme gives an empty string, which the checks below treat as not
            // signed in.
            const std::string bearer = [&] {
                const auto value = req.get_header_value("Authorization");
                return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string();
            }();
            // Looked up before the route and its token check, so a scripted fault also meets
            // requests that carry no valid token.
            std::optional<Fault> fault = takeFault(req.path);
            {
                // The entry is written before a stall or a fault's reply, so requests that never
                // reach their route are in the log as well.
                std::lock_guard lock(mutex_);
                std::string query;
                for (const auto& [name, value] : req.params) {
                    // Values are masked by parameter name, so a new parameter that carries a
                    // secret has to be added here. A token request is logged with parts such as
                    // "grant_type=refresh_token" and "refresh_token=***".
                    const bool secret = name == "code" || name == "token" || name == "refresh_token" ||
                                        name == "client_secret" || name == "state";
                    query += (query.empty() ? "" : "&") + name + "=" + (secret ? "***" : value);
                }
                // Records whether the token was known when the request arrived. It decides
                // nothing: authorizedOnly checks again, and a stalled request may find its token
                // gone by then.
                log_.push_back(
                    LoggedRequest{req.method, req.path, query,
                                  !bearer.empty() && accessTokens_.count(tokenDigest(bearer)) > 0});
            }
            // Runs without mutex_ held by this handler, so other requests go on while this one is
            // held. After a stall that ends with true, the request continues below and may still
            // get the fault's status or its normal answer.
            if (fault && fault->stall && !waitInStall()) {
                res.status = 503;
                return;
            }
            // A status of 0 means the fault sets none. In that case the route runs and gets the
            // fault, so that it can cut its body after dropAfterBytes.
            if (fault && fault->status) {
                boxJson(res, fault->status,
                        boxError(fault->status, fault->status == 401 ? "unauthorized" : "internal"));
                return;
            }
            // The route's own lock has ended when it returns, and httplib sends the reply after
            // this handler does. That is why a token can be saved at this point before the client
            // receives it.
            route(req, res, bearer, fault);
            // What the request changed is kept before the client hears of it.
            (void)saveState();
        };
    };
    using Route = std::function<void(const httplib::Request&, httplib::Response&, const std::string&,
                                     const std::optional<Fault>&)>;
    // Goes inside wrap, which supplies the parsed bearer token, so refused requests are logged
    // too. A token is valid while its digest is in accessTokens_; no time is compared here.
    auto authorizedOnly = [this](Route route) -> Route {
        return [this, route](const httplib::Request& req, httplib::Response& res, const std::string& bearer,
                             const std::optional<Fault>& fault) {
            {
                // The lock ends with this block, before the route is called. The routes lock
                // mutex_ themselves, and std::mutex must not be locked twice by one thread.
                std::lock_guard lock(mutex_);
                if (bearer.empty() || !accessTokens_.count(tokenDigest(bearer)))
                    return boxJson(res, 401, boxError(401, "unauthorized"));
            }
            route(req, res, bearer, fault);
        };
    };

    server.Get(
        "/api/oauth2/authorize", wrap([this](const httplib::Request& req, httplib::Response& res,
                                             const std::string&, const std::optional<Fault>&) {
            // An unknown client, a redirect address without the "boxsdk-" prefix or another
            // response type gets a 400 page. Nothing is redirected in that case, since the address
            // itself is not accepted.
            const auto redirect = req.get_param_value("redirect_uri");
            const bool known = req.get_param_value("client_id") == options_.clientId &&
                               redirect.rfind("boxsdk-", 0) == 0 &&
                               req.get_param_value("response_type") == "code";
            if (!known) {
                res.status = 400;
                res.set_content("<html><body><h1>Box</h1><p>This application is not known.</p></body></html>",
                                "text/html; charset=utf-8");
                return;
            }
            // The form has to carry these three values on to the decide route, because nothing
            // about the sign-in is stored between the two requests. They come from the request, so
            // they are escaped before they enter the HTML.
            std::string hidden;
            for (const char* name : {"client_id", "redirect_uri", "state"}) {
                hidden += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
                          htmlEscaped(req.get_param_value(name)) + "\">";
            }
            res.set_content(
                "<html><head><title>Box sign-in</title><meta name=\"viewport\" "
                "content=\"width=device-width\"><style>body{font-family:sans-serif;margin:24px}"
                "button{display:block;width:100%;height:48px;margin:12px 0;font-size:18px}"
                "#allow{background:#0061d5;color:#fff;border:0}</style></head><body><h1>Box</h1>"
                "<p>Lumora would like to read the files and folders in your Box.</p>"
                "<form method=\"post\" action=\"/api/oauth2/authorize/decide\">" +
                    hidden +
                    "<button id=\"allow\" name=\"decision\" value=\"allow\">Grant access to Box</button>"
                    "<button id=\"deny\" name=\"decision\" value=\"deny\">Deny access</button>"
                    "</form></body></html>",
                "text/html; charset=utf-8");
        }));

    server.Post(
        "/api/oauth2/authorize/decide", wrap([this](const httplib::Request& req, httplib::Response& res,
                                                    const std::string&, const std::optional<Fault>&) {
            const auto redirect = req.get_param_value("redirect_uri");
            // Checked again because this route can be posted to without the page having been shown
            // first.
            if (req.get_param_value("client_id") != options_.clientId || redirect.rfind("boxsdk-", 0) != 0) {
                res.status = 400;
                return;
            }
            // The parameter arrives decoded, so it is encoded again for the redirect's query.
            // Without that, a state such as "a&b" would be split into two parameters.
            const auto state = percentEncoded(req.get_param_value("state"));
            // Anything but "allow", a missing decision included, counts as a denial. The client
            // still gets its state back, with an error in place of a code.
            if (req.get_param_value("decision") != "allow") {
                res.set_redirect(
                    redirect + "?error=access_denied&error_description=The+user+denied+access&state=" + state,
                    302);
                return;
            }
            const auto code = randomHex();
            {
                std::lock_guard lock(mutex_);
                codes_[code] = options_.clientId;
            }
            res.set_redirect(redirect + "?state=" + state + "&code=" + code, 302);
        }));

    server.Post(
        "/oauth2/token", wrap([this](const httplib::Request& req, httplib::Response& res, const std::string&,
                                     const std::optional<Fault>&) {
            // Held for the whole exchange, so of two requests with the same code or refresh token
            // just one can be granted.
            std::lock_guard lock(mutex_);
            const auto grant = req.get_param_value("grant_type");
            const bool client = req.get_param_value("client_id") == options_.clientId &&
                                req.get_param_value("client_secret") == options_.clientSecret;
            bool granted = false;
            // In both branches erase comes before && client, so a request with wrong client
            // credentials still uses up the code or refresh token. Another grant type leaves
            // granted false and ends in the 400 below.
            if (grant == "authorization_code") {
                // Codes are single-use, right or wrong.
                granted = codes_.erase(req.get_param_value("code")) > 0 && client;
            } else if (grant == "refresh_token") {
                // So are refresh tokens: each renewal hands out a new one.
                granted =
                    refreshTokens_.erase(tokenDigest(req.get_param_value("refresh_token"))) > 0 && client;
            }
            if (!granted) {
                return boxJson(res, 400,
                               Json{{"error", "invalid_grant"}, {"error_description", "Invalid grant"}});
            }
            // Only the digests are stored, so this reply is the one place where the tokens appear
            // in full. Access tokens issued earlier are not removed by a renewal.
            const auto access = "A" + randomHex();
            const auto refresh = "R" + randomHex() + randomHex();
            accessTokens_[tokenDigest(access)] = true;
            refreshTokens_[tokenDigest(refresh)] = true;
            boxJson(res, 200,
                    Json{{"access_token", access},
                         {"expires_in", options_.accessTokenSeconds},
                         {"token_type", "bearer"},
                         {"refresh_token", refresh},
                         {"restricted_to", Json::array()}});
        }));

    server.Post("/oauth2/revoke", wrap([this](const httplib::Request& req, httplib::Response& res,
                                              const std::string&, const std::optional<Fault>&) {
                    std::lock_guard lock(mutex_);
                    const auto token = req.get_param_value("token");
                    if (req.get_param_value("client_id") != options_.clientId ||
                        req.get_param_value("client_secret") != options_.clientSecret) {
                        return boxJson(res, 400, Json{{"error", "invalid_client"}});
                    }
                    // Revoking either token ends the whole grant here.
                    if (refreshTokens_.erase(tokenDigest(token)) || accessTokens_.erase(tokenDigest(token)))
                        accessTokens_.clear();
                    // Reached for an unknown token too, so revoking the same token twice answers
                    // 200 both times.
                    res.status = 200;
                }));

    // Called under the lock: an item as the service describes it.
    auto itemJson = [this](const Entry& e) {
        Json json{{"type", e.type}, {"id", e.id}, {"sequence_id", "1"}, {"etag", "1"}, {"name", e.name}};
        if (e.type == "file") {
            json["size"] = e.size;
            json["created_at"] = "2026-03-01T10:20:30-08:00";
            json["modified_at"] = "2026-03-02T11:22:33-08:00";
        }
        if (e.type == "web_link") json["url"] = e.url;
        Json path = Json::array();
        std::vector<const Entry*> chain;
        // Climbs from the parent to the root, then reverses, so the path starts at the root. For
        // /Photos/Beach.png it collects Photos, root and lists root, Photos. The root itself gets
        // an empty path and a null parent.
        for (auto at = e.parentId; !at.empty(); at = entries_.at(at).parentId)
            chain.push_back(&entries_.at(at));
        std::reverse(chain.begin(), chain.end());
        for (const auto* folder : chain)
            path.push_back(Json{{"type", "folder"}, {"id", folder->id}, {"name", folder->name}});
        json["path_collection"] = Json{{"total_count", path.size()}, {"entries", path}};
        if (!e.parentId.empty()) {
            const auto& parent = entries_.at(e.parentId);
            json["parent"] = Json{{"type", "folder"}, {"id", parent.id}, {"name", parent.name}};
        } else {
            json["parent"] = nullptr;
        }
        return json;
    };

    // "/2.0/folders/ID" and "/2.0/folders/ID/items".
    server.Get(R"(/2\.0/folders/([^/]+)(/items)?)",
               wrap(authorizedOnly([this, itemJson](const httplib::Request& req, httplib::Response& res,
                                                    const std::string&, const std::optional<Fault>& fault) {
                   const std::string id = req.matches[1];
                   // The second group is empty when the path ends after the id, which selects the
                   // folder's details instead of its listing.
                   const bool items = req.matches[2].length() > 0;
                   // Filled under the lock and sent after it, so a slow client does not hold up
                   // other requests.
                   std::string body;
                   {
                       std::lock_guard lock(mutex_);
                       const auto it = entries_.find(id);
                       if (it == entries_.end() || it->second.type != "folder")
                           return boxJson(res, 404, boxError(404, "not_found"));
                       if (!items) {
                           body = itemJson(it->second).dump();
                       } else {
                           std::vector<std::string> children;
                           // Going through order_ instead of the map keeps the children in the
                           // order they were added, so offsets stay steady from page to page.
                           for (const auto& child : order_)
                               if (entries_.at(child).parentId == id) children.push_back(child);
                           // A missing or non-numeric offset is read as 0, and a negative one is
                           // raised to 0.
                           const auto offset = static_cast<std::size_t>(
                               std::max(0L, std::atol(req.get_param_value("offset").c_str())));
                           long limit =
                               req.has_param("limit") ? std::atol(req.get_param_value("limit").c_str()) : 100;
                           // Needs a pageSize of at least 1, as std::clamp requires ordered
                           // bounds. With 60 children, pageSize 25, offset 50 and limit 100, the
                           // limit becomes 25 and the page holds the 10 items from 50 to 59. The
                           // reply names the limit used, not the one asked for, and total_count
                           // stays 60.
                           limit = std::clamp(limit, 1L, static_cast<long>(options_.pageSize));
                           Json entries = Json::array();
                           for (std::size_t i = offset;
                                i < children.size() && i < offset + static_cast<std::size_t>(limit); ++i)
                               entries.push_back(itemJson(entries_.at(children[i])));
                           body = Json{{"total_count", children.size()},
                                       {"entries", entries},
                                       {"offset", offset},
                                       {"limit", limit}}
                                      .dump();
                       }
                   }
                   res.status = 200;
                   sendBody(res, std::move(body), "application/json",
                            fault ? fault->dropAfterBytes : std::nullopt);
               })));

    // The content answers with a redirect to a one-time download address,
    // as the service hands files out from another host.
    server.Get(R"(/2\.0/files/([^/]+)/content)",
               wrap(authorizedOnly([this](const httplib::Request& req, httplib::Response& res,
                                          const std::string&, const std::optional<Fault>&) {
                   std::lock_guard lock(mutex_);
                   const std::string id = req.matches[1];
                   const auto it = entries_.find(id);
                   if (it == entries_.end() || it->second.type != "file")
                       return boxJson(res, 404, boxError(404, "not_found"));
                   // The key stands for the file id until it is used. It has to consist of
                   // lowercase hex digits to match the /dl/ route below.
                   const auto key = randomHex();
                   downloads_[key] = id;
                   res.set_redirect("/dl/" + key, 302);
               })));

    // Takes mutex_ itself, so it must not be called by code that already holds it.
    auto stopping = [this] {
        std::lock_guard lock(mutex_);
        return stopping_;
    };
    // Has no authorizedOnly: knowing the key is what gives access, so a client can follow the
    // redirect without its token.
    server.Get(R"(/dl/([0-9a-f]+))",
               wrap([this, stopping](const httplib::Request& req, httplib::Response& res, const std::string&,
                                     const std::optional<Fault>& fault) {
                   Entry entry;
                   bool slow;
                   {
                       std::lock_guard lock(mutex_);
                       const auto key = downloads_.find(req.matches[1]);
                       if (key == downloads_.end()) return boxJson(res, 404, boxError(404, "not_found"));
                       // The entry is copied because the body streams after the lock is released.
                       // The key goes before the first byte is sent, so after a cut download the
                       // client has to ask for the content again to get a new one.
                       entry = entries_.at(key->second);
                       downloads_.erase(key);
                       slow = slow_;
                   }
                   res.status = 200;
                   streamFileBody(res, entry.local, entry.size, "application/octet-stream",
                                  fault ? fault->dropAfterBytes : std::nullopt, slow, stopping);
               }));

    server.Get(R"(/2\.0/files/([^/]+)/thumbnail\.png)",
               wrap(authorizedOnly([this](const httplib::Request& req, httplib::Response& res,
                                          const std::string&, const std::optional<Fault>& fault) {
                   {
                       std::lock_guard lock(mutex_);
                       const auto it = entries_.find(req.matches[1]);
                       if (it == entries_.end() || it->second.type != "file" || !isImageName(it->second.name))
                           return boxJson(res, 404, boxError(404, "not_found"));
                   }
                   // Both edges must be given and equal, either 32 or 64. The picture sent is
                   // samplePicture() whichever of them was asked.
                   const auto edge = req.get_param_value("min_width");
                   if ((edge != "32" && edge != "64") || req.get_param_value("min_height") != edge)
                       return boxJson(res, 400, boxError(400, "bad_request"));
                   res.status = 200;
                   sendBody(res, samplePicture(), "image/png", fault ? fault->dropAfterBytes : std::nullopt);
               })));
}

// Goes through the running server, so its two requests are logged and can meet faults like a
// client's. The caller must not hold mutex_, since the handlers need it to answer.
std::optional<std::string> BoxSimulator::answerSignIn(const std::string& authorizeUrl, bool allow) {
    const std::string base = baseUrl();
    if (authorizeUrl.rfind(base + "/api/oauth2/authorize?", 0) != 0) return std::nullopt;
    httplib::SSLClient client(options_.host, https_.port());
    // The simulator serves its own certificate on loopback, which the client would otherwise have
    // to be told to accept.
    client.enable_server_certificate_verification(false);
    const auto page = client.Get(authorizeUrl.substr(base.size()));
    if (!page || page->status != 200) return std::nullopt;
    httplib::Params form;
    // The page's own hidden fields are sent back, so the client id, redirect address and state
    // travel as they would from a browser.
    for (const auto& [name, value] : hiddenFormFields(page->body)) form.emplace(name, value);
    form.emplace("decision", allow ? "allow" : "deny");
    const auto answer = client.Post("/api/oauth2/authorize/decide", form);
    // The redirect is read, not followed: its "boxsdk-" address belongs to the app that asked for
    // the sign-in. Allow and Deny both end in a 302.
    if (!answer || answer->status != 302) return std::nullopt;
    return answer->get_header_value("Location");
}

}  // namespace lumora::sim
