#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumora::sim {

// One cart the simulated retailer took.
struct SimRetailCart {
    std::string cartId;
    std::vector<std::string> imageIds;
    std::string email;
};

// The simulated photo-print retailer ("/retail/v1/..."): the values a start
// must carry, the sessions it opened, the images and carts it took. Routes
// read and change it under CloudState::mutex.
struct SimRetail {
    std::string affiliateId = "sim-affiliate";
    std::string apiKey = "0123456789abcdef0123456789abcdef";
    std::string publisherId = "sim-publisher";
    // What the last start sent.
    std::string lastAppVersion;
    int lastEnvironment = 0;
    std::set<std::string> sessions;
    // Image id -> its size in bytes.
    std::map<std::string, std::size_t> images;
    std::vector<SimRetailCart> carts;
    int nextNumber = 1;
};

}  // namespace lumora::sim
