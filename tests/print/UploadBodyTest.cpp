// The streamed multipart body of one file, the upload task against the
// simulator, and the upload figures of a print job.
#include <gtest/gtest.h>

#include "Services/Tasks/Jobs/ContentUploadTask.h"
#include "Services/Tasks/Jobs/MultipartUploadBody.h"
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Services/Tasks/Jobs/PrintUploadProgress.h"
#include "tests/print/PrintFixture.h"

namespace lumora {
namespace {

using sim::SimFault;
using test::PrintFixture;

// Everything a stream gives, read in pieces of `piece` bytes; nothing when
// it fails.
std::optional<std::string> drain(platform::InputStream& stream, std::size_t piece) {
    std::string out;
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
        const auto got = stream.read(buffer.data(), buffer.size());
        // An empty result means failure and 0 means the end, so an empty stream gives an empty
        // string, while a broken one gives nothing even if bytes came before.
        if (!got) return std::nullopt;
        if (*got == 0) return out;
        out.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
}

// Bodies are read straight from their streams here; of the fixture, the tests use the folder and
// writeFile.
class UploadBodyTest : public PrintFixture {};

TEST_F(UploadBodyTest, BodyIsHeadFileAndTailWhateverTheSize) {
    const MultipartUploadBody body("B0UND", "a.pdf");
    EXPECT_EQ(body.head(),
              "--B0UND\r\nContent-Disposition: form-data; name=\"a.pdf\"; filename=\"a.pdf\"\r\n"
              "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n");
    EXPECT_EQ(body.tail(), "\r\n--B0UND--\r\n");
    // The sizes sit at the edges: no content, one byte, exactly one chunk, one byte into the next.
    // The last needs more than one read of 65536 bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, MultipartUploadBody::kChunkSize,
                                   MultipartUploadBody::kChunkSize + 1, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        const auto path = writeFile("f.bin", size);
        auto stream = body.openStream(path, size);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->length(), body.contentLength(size));
        // Reads of 7 bytes cross the joins between head, file and tail at uneven places. Each pass
        // opens a new stream because reading uses one up.
        for (const std::size_t piece : {std::size_t{7}, std::size_t{65536}}) {
            auto again = body.openStream(path, size);
            const auto bytes = drain(*again, piece);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(*bytes, body.head() + std::string(size, 'p') + body.tail());
        }
    }
}

TEST_F(UploadBodyTest, AFileShorterThanAnnouncedFailsTheBody) {
    const MultipartUploadBody body("B", "a");
    const auto path = writeFile("short.bin", 10);
    // Ten bytes are on disk and eleven announced. The stream still opens and the shortfall shows
    // while reading, so a body below its stated length does not pass as complete. A missing file
    // gives no stream at all.
    auto stream = body.openStream(path, 11);
    EXPECT_FALSE(drain(*stream, 4096));
    EXPECT_FALSE(body.openStream(folder.path() / "missing", 1));
}

TEST_F(UploadBodyTest, NamesAreEscapedSoNoneAddsAHeaderOrAPart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.pdf", "plain.pdf"},
        {"a\"b.pdf", "a%22b.pdf"},
        {"x\r\nContent-Type: text/html\r\n\r\n--B--\r\n.pdf",
         "x%0D%0AContent-Type: text/html%0D%0A%0D%0A--B--%0D%0A.pdf"},
        // A literal escape must not decode to a quote, and a trailing
        // backslash must not escape the closing quote.
        {"50%22 off.pdf", "50%2522 off.pdf"},
        {"draft\\", "draft%5C"},
    };
    for (const auto& [name, escaped] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MultipartUploadBody::escapedParameterValue(name), escaped);
        const MultipartUploadBody body("B", name);
        // Four lines and the empty one: nothing a name holds adds a line.
        std::size_t lines = 0;
        // Unescaped, the third name would bring its four line breaks into both name and filename,
        // making 5 + 8 = 13 line ends.
        for (auto at = body.head().find("\r\n"); at != std::string::npos;
             at = body.head().find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(lines, 5u);
    }
}

// Runs the create and upload tasks one by one with start(), without the print task around them,
// and reads the results once start() returns. createdFile() must come before upload(), which
// passes on the request left in args_.
class UploadTaskTest : public PrintFixture {
protected:
    // A created job with one file; answers the file row.
    std::shared_ptr<FileInfo> createdFile(const std::string& name, std::size_t size) {
        auto path = writeFile("upload.bin", size);
        auto args = request({content(name, path)});
        auto executor = Task::taskExecutorForThisTask<PPLCreateJobTask>();
        auto create = executor->taskAs<PPLCreateJobTask>();
        create->setDirectory(directory);
        create->setArgs(args);
        create->setArguments(args);
        executor->start();
        args_ = args;
        EXPECT_TRUE(create->job());
        // A function that returns a value cannot use gtest's ASSERT macros, so a failed create is
        // recorded and gives null, which callers check before using the row.
        return create->job() ? create->job()->Files().front() : nullptr;
    }
    std::shared_ptr<TaskExecutor> upload(const std::shared_ptr<FileInfo>& file) {
        auto executor = Task::taskExecutorForThisTask<PPLContentUploadTask>();
        auto task = executor->taskAs<PPLContentUploadTask>();
        task->setDirectory(directory);
        task->setFile(file);
        task->setArgs(args_);
        task->setArguments(args_);
        executor->start();
        return executor;
    }
    std::shared_ptr<PrintArguments> args_;
};

TEST_F(UploadTaskTest, AnAcceptedUploadRemovesTheLocalCopy) {
    // Quote and line break dropped, a literal escape kept as it stands.
    const std::string name = "quote\"and\r\nbreak 50%22.pdf";
    auto file = createdFile(name, 70000);
    ASSERT_TRUE(file);
    // Taken before the upload, because an accepted one clears the row's Url.
    const std::string path = file->Url().value();
    auto executor = upload(file);
    EXPECT_FALSE(executor->isCancelled());

    const auto state = printState();
    ASSERT_EQ(state.uploadedNames.size(), 1u);
    EXPECT_EQ(state.uploadedNames[0], PrintArguments::sanitisedFileName(name));
    // These are Content-Disposition, Content-Type and Content-Transfer-Encoding; a line break left
    // in the name would raise the number.
    EXPECT_EQ(state.uploadHeaderLines[0], 3);
    EXPECT_EQ(state.jobs.at("J1").files.at(0).receivedBytes, 70000u);
    EXPECT_EQ(state.malformedUploads, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto row = stored(file);
    EXPECT_FALSE(row->Url());
    EXPECT_EQ(row->Status(), "RECEIVED");
    EXPECT_EQ(row->Progress(), 100);
}

TEST_F(UploadTaskTest, ARefusedOrBrokenUploadKeepsTheLocalCopy) {
    const std::vector<std::pair<const char*, SimFault>> cases = {
        {"HTTP 500", SimFault::cloud(1, 2)},
        {"reply dropped mid-body", SimFault::droppingAfter(20)},
    };
    for (const auto& [what, fault] : cases) {
        SCOPED_TRACE(what);
        auto file = createdFile("a.pdf", 1000);
        ASSERT_TRUE(file);
        auto withStatus = fault;
        // The label picks the HTTP status here and the expected outcome below, so its wording must
        // change in all three places together. The table is const, hence the copy.
        if (std::string(what) == "HTTP 500") withStatus.httpStatus = 500;
        sim.scriptFault("/ppl/job/J", withStatus);
        const std::string path = file->Url().value();
        auto executor = upload(file);
        // A refused reply still ends the exchange normally; a broken one
        // fails the attempt.
        EXPECT_EQ(executor->isCancelled(), std::string(what) != "HTTP 500");
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(stored(file)->Url(), path);
    }
}

TEST_F(UploadTaskTest, ProgressIsStoredInStepsOfMoreThanTwoPoints) {
    auto file = createdFile("a.pdf", 10);
    ASSERT_TRUE(file);
    auto executor = Task::taskExecutorForThisTask<PPLContentUploadTask>();
    auto task = executor->taskAs<PPLContentUploadTask>();
    std::vector<std::optional<std::int64_t>> told;
    task->setFile(file);
    task->setProgressSink([&](std::optional<std::int64_t> p) { told.push_back(p); });
    file->setProgress(10);
    // The task is not started; its progress method is called directly. From 10, the 12 is 2 up and
    // is passed over, 13 is 3 up and is stored, 14 is 1 above that, 16 is 3 above 13.
    for (int p : {12, 13, 14, 16, 100}) task->updateUploadData(p);
    EXPECT_EQ(file->Progress(), 100);
    EXPECT_EQ(told, (std::vector<std::optional<std::int64_t>>{13, 16, 100}));
    executor->cancelTaskWithError(false);
    file->setProgress(10);
    // After the cancel even a jump of 90 points must leave the row as it was.
    task->updateUploadData(100);
    EXPECT_EQ(file->Progress(), 10);
}

TEST(PrintUploadProgressTest, FiguresOfAJob) {
    using File = PrintUploadProgress::File;
    // 3 * 1024^3 is 3221225472, above the signed 32-bit limit of 2147483647; the ULL suffix keeps
    // the product itself from overflowing.
    const std::uint64_t big = 3ULL * 1024 * 1024 * 1024;  // over 2 GiB
    struct Case {
        const char* what;
        std::vector<File> files;
        std::optional<double> elapsed;
        int completed;
        double total;
        double uploaded;
        int remaining;
    };
    // Progress 50 and 100 average 75, so 10 elapsed leaves 10 * 25 / 75 = 3.33, given as 3. In the
    // last case 50 and a missing value average 25: 4 * 75 / 25 = 12. An average of 1/3 is 0 in
    // whole numbers and cannot be divided by, so the estimate is 0, as it is without an elapsed
    // time.
    const std::vector<Case> cases = {
        {"half and whole", {{50, 1000000}, {100, 1000000}}, 10.0, 1, 2000000, 1500000, 3},
        {"all done", {{100, 10}, {100, 10}}, 10.0, 2, 20, 20, 0},
        {"not started", {{50, 100}}, std::nullopt, 0, 100, 50, 0},
        {"no rows", {}, 10.0, 0, 0, 0, 0},
        {"some progress, whole average 0",
         {{1, 100}, {std::nullopt, 100}, {std::nullopt, 100}},
         10.0,
         0,
         300,
         1,
         0},
        {"files over 2 GiB", {{50, big}, {std::nullopt, big}}, 4.0, 0, 2.0 * big, 0.5 * big, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto figures = PrintUploadProgress::compute(c.files, c.elapsed);
        EXPECT_EQ(figures.numberOfFilesCompleted, c.completed);
        EXPECT_DOUBLE_EQ(figures.totalBytes, c.total);
        EXPECT_DOUBLE_EQ(figures.uploadedBytes, c.uploaded);
        EXPECT_EQ(figures.estimatedTimeRemaining, c.remaining);
    }
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

// Calls the renaming and the progress board directly, without queueing a print.
class FileNameRuleTest : public test::PrintFixture {};

TEST_F(FileNameRuleTest, DuplicatedNamesGetANumberInListOrder) {
    // Each call makes its own folder, so equal names can exist side by side. The sizes differ to
    // tell the files apart after renaming.
    const auto one = writeFile("a.pdf", 1);
    const auto two = writeFile("a.pdf", 2);
    const auto three = writeFile("a.pdf", 3);
    const auto scanOne = writeFile("scan", 4);
    const auto scanTwo = writeFile("scan", 5);
    auto args = request({content("a.pdf", one), content("a.pdf", two), content("a.pdf", three),
                         content("scan", scanOne), content("scan", scanTwo)});
    PPLPrintTask task;
    task.renameDuplicatedFiles(*args);
    // The last file of a group keeps its name and the earlier ones are numbered from 1. A name
    // without an extension still gets the dot, which leaves "scan (1)." with nothing behind it.
    const std::vector<std::string> expected = {"a (1).pdf", "a (2).pdf", "a.pdf", "scan (1).", "scan"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& item = args->files()[i];
        EXPECT_EQ(item->url().filename().string(), expected[i]);
        // The stored file moved with its name.
        EXPECT_TRUE(std::filesystem::exists(item->url()));
        if (i != 2 && i != 4) {
            EXPECT_EQ(item->fileName(), expected[i]);
        }
    }
    // Size 2 belongs to the second file written, so numbering did not swap the contents.
    EXPECT_EQ(std::filesystem::file_size(args->files()[1]->url()), 2u);
}

TEST_F(FileNameRuleTest, UploadFiguresReachTheListenersAsStatusEight) {
    PrintUploadProgress board;
    board.setFiles({{50, 1000000}, {100, 1000000}});
    board.setNumberOfFiles(2);
    board.postFigures(nullptr);
    const auto posted = listener->printProgress();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->numberOfFiles(), 2);
    EXPECT_EQ(posted[0]->numberOfFilesCompleted(), 1);
    EXPECT_DOUBLE_EQ(posted[0]->totalBytes(), 2000000.0);
    EXPECT_DOUBLE_EQ(posted[0]->uploadedBytes(), 1500000.0);
    // The same two files give 3 in the table above with 10 elapsed; this board is given no start
    // time, so the estimate stays 0.
    EXPECT_EQ(posted[0]->estimatedTimeRemaining(), 0);
}

}  // namespace
}  // namespace lumora
