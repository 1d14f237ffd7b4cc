#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Services/DataModel/DataModelService.h"

namespace lumora::bench {

// A store of its own in a temporary folder, removed afterwards.
class ScratchStore {
public:
    explicit ScratchStore(const std::string& area)
        : path_(std::filesystem::temp_directory_path() /
                ("lumora-bench-" + area + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
        ::setenv("LUMORA_DATA_ROOT", path_.c_str(), 0);
        service_ = std::make_unique<lumora::DataModelService>(path_);
    }
    ~ScratchStore() {
        service_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    lumora::DataModelService& service() { return *service_; }
    // The store file itself, for benchmarks that read it with SQLite alone.
    std::filesystem::path storeFile() const { return path_ / lumora::DataModelService::kStoreFileName; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
    std::unique_ptr<lumora::DataModelService> service_;
};

}  // namespace lumora::bench
