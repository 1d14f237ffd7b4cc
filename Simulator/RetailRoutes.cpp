// The simulated retailer answers as its order service does: JSON bodies, a
// refusal as {"error": text} with an HTTP error status, and the session in
// cookies. The checkout address names the host the request was sent to, so
// that its cookies and the address meet in the client's cookie store.
#include "Simulator/RetailRoutes.h"

#include <nlohmann/json.hpp>

#include "Simulator/CloudSimulator.h"

namespace lumora::sim {
namespace {

// The cookie start sets and the one hasSession looks up share this name, so the two can't drift
// apart.
constexpr const char* kSessionCookie = "retail_session";

SimReply json(int status, const nlohmann::json& body) {
    return SimReply::raw(status, body.dump(), "application/json; charset=utf-8");
}

SimReply refused(int status, const std::string& message) {
    return json(status, {{"error", message}});
}

// A session counts as open when the cookie's value is in retail.sessions. The handlers here only
// add to that set, so a session stays open across any number of carts.
bool hasSession(const SimRequest& request, const SimRetail& retail) {
    return retail.sessions.count(requestCookie(request, kSessionCookie)) == 1;
}

SimReply start(const SimRequest& request, SimRetail& retail) {
    // With exceptions turned off, malformed text parses to a discarded value. That is not an
    // object, so the next check answers 400 instead of a throw leaving the handler.
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return refused(400, "The request is not JSON.");
    // get throws when the type does not match, so a missing key or a number in place of text reads
    // as an empty string.
    auto text = [&body](const char* key) {
        return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    if (text("apiKey") != retail.apiKey) return refused(401, "Invalid API key.");
    if (text("affiliateId") != retail.affiliateId || text("publisherId") != retail.publisherId) {
        return refused(403, "Unknown affiliate.");
    }
    // Recorded only after the key and both ids match, so a refused start leaves the values of the
    // last accepted one.
    retail.lastAppVersion = text("appVersion");
    retail.lastEnvironment = body.contains("environment") && body["environment"].is_number_integer()
                                 ? body["environment"].get<int>()
                                 : 0;
    // Sessions, images and carts draw on one counter. On a fresh state a start, an upload and a
    // cart give S1-b7f3, IMG2 and C3.
    const std::string session = "S" + std::to_string(retail.nextNumber++) + "-b7f3";
    retail.sessions.insert(session);
    SimReply reply = json(200, {{"status", "ok"}});
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
    return reply;
}

SimReply upload(const SimRequest& request, SimRetail& retail) {
    if (!hasSession(request, retail)) return refused(401, "No session.");
    if (request.body.empty()) return refused(400, "No image.");
    const std::string imageId = "IMG" + std::to_string(retail.nextNumber++);
    // Only the size is kept, not the bytes. Sending the same picture twice makes two images with
    // different ids.
    retail.images[imageId] = request.body.size();
    return json(201, {{"imageId", imageId}});
}

SimReply cart(const SimRequest& request, SimRetail& retail) {
    if (!hasSession(request, retail)) return refused(401, "No session.");
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    // The order of the tests matters: a key is looked up only once the body is known to be an
    // object.
    if (!body.is_object() || !body.contains("images") || !body["images"].is_array() ||
        body["images"].empty()) {
        return refused(400, "The cart is empty.");
    }
    SimRetailCart taken;
    // One unknown id refuses the whole cart, before a number is used or anything is stored. An id
    // listed twice stays twice, in the order sent.
    for (const auto& id : body["images"]) {
        if (!id.is_string() || retail.images.count(id.get<std::string>()) == 0)
            return refused(400, "Unknown image.");
        taken.imageIds.push_back(id.get<std::string>());
    }
    if (body.contains("customer") && body["customer"].is_object() && body["customer"].contains("email") &&
        body["customer"]["email"].is_string()) {
        taken.email = body["customer"]["email"].get<std::string>();
    }
    taken.cartId = "C" + std::to_string(retail.nextNumber++);
    retail.carts.push_back(taken);
    const std::string host = request.header("Host").value_or("127.0.0.1");
    SimReply reply =
        json(200, {{"checkoutUrl", "http://" + host + "/retail/v1/checkout?cart=" + taken.cartId}});
    // The path limits this cookie to the checkout page, for an hour; the session cookie goes with
    // every path.
    reply.headers.emplace_back("Set-Cookie",
                               "retail_cart=" + taken.cartId + "; Path=/retail/v1/checkout; Max-Age=3600");
    return reply;
}

}  // namespace

// The helpers take no lock themselves, so each handler holds the state's mutex for its whole call.
void installRetailRoutes(CloudSimulator& simulator) {
    simulator.addRoute("POST", "/retail/v1/session", [](const SimRequest& r, CloudState& s) {
        std::lock_guard lock(s.mutex);
        return start(r, s.retail);
    });
    simulator.addRoute("POST", "/retail/v1/images", [](const SimRequest& r, CloudState& s) {
        std::lock_guard lock(s.mutex);
        return upload(r, s.retail);
    });
    simulator.addRoute("POST", "/retail/v1/cart", [](const SimRequest& r, CloudState& s) {
        std::lock_guard lock(s.mutex);
        return cart(r, s.retail);
    });
    simulator.addRoute("GET", "/retail/v1/checkout", [](const SimRequest&, CloudState&) {
        return SimReply::raw(200, "<html><body>Checkout</body></html>", "text/html");
    });
}

}  // namespace lumora::sim
