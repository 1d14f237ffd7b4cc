#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CloudStorage/Dropbox/DropboxDelegates.h"
#include "Platform/Runtime/Thread.h"

namespace platform {

class DropboxSession;

// The Dropbox file client, with the operations of the service's first
// version spoken in the second version's HTTP shape: a listing reads every
// page (list_folder, then list_folder/continue while more remain), a file and
// a thumbnail stream to their destination (the argument in the
// "Dropbox-API-Arg" header).
//
// Every request runs on a worker thread of its own; its reports come back on
// the main thread, to the delegate set at that moment. A cancelled request
// reports nothing more, and its partial file is removed. A request refused
// for its credentials (HTTP 401) reports the session's authorization failure
// instead of its own failure.
//
// Main thread. Destroying the client cancels what runs and waits for its
// workers (each stops within its transfer's next progress check).
class DropboxRestClient {
public:
    explicit DropboxRestClient(std::shared_ptr<DropboxSession> session);
    ~DropboxRestClient();
    DropboxRestClient(const DropboxRestClient&) = delete;
    DropboxRestClient& operator=(const DropboxRestClient&) = delete;

    void setDelegate(DropboxRestClientDelegate* delegate);
    DropboxRestClientDelegate* delegate() const;

    void loadMetadata(const std::string& path);
    void loadFile(const std::string& path, const std::string& destPath);
    void loadThumbnail(const std::string& path, const std::string& size, const std::string& destPath);
    // Nothing more is reported for the loads of that path ("" cancels none).
    void cancelMetadataLoad(const std::string& path);
    void cancelFileLoad(const std::string& path);
    void cancelThumbnailLoad(const std::string& path, const std::string& size);

    // Requests still running (tests).
    int runningCount() const;

    // The thumbnail format of a first-version size name ("iphone_bestfit").
    static std::string thumbnailSizeFor(const std::string& sizeName);

    enum class Kind { Metadata, File, Thumbnail };
    struct Request;
    struct Core;

private:
    void start(std::shared_ptr<Request> request);
    void cancelWhere(Kind kind, const std::string& path, const std::string& size);
    void joinFinished();

    std::shared_ptr<DropboxSession> session_;
    std::shared_ptr<Core> core_;
    struct Worker {
        std::shared_ptr<Request> request;
        Thread thread;
    };
    std::vector<Worker> workers_;
};

}  // namespace platform
