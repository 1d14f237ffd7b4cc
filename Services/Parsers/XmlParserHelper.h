#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Services/Parsers/XmlAttributes.h"
#include "Services/Parsers/XmlElement.h"
#include "Services/Parsers/XmlParserHelperProtocol.h"

struct XML_ParserStruct;  // expat's parser, kept out of this header

namespace lumora {

// Drives expat over one cloud reply, keeps the full path of the element being
// read and hands start and end events, addressed by that path, to the
// registered section parsers in registration order.
//
// The parse runs inline on the calling thread: every section-parser callback
// runs before parse() returns, on the thread that called it. A parse started
// from inside a callback (a nested task) uses its own dispatcher and its own
// expat parser, so it never re-enters this one.
//
// Replies come from the network, so the document is held to a safe subset of
// XML: a document type declaration (and with it every entity declaration and
// external entity) is refused, and elements may nest at most kMaxDepth deep.
// Memory use is the reply itself, expat's copy of it, and the text of the
// open elements. A thread keeps its expat parser, and with it the copy's
// buffer, for its next reply when the reply was at most 8 MiB.
class XmlParserHelper {
public:
    static constexpr std::size_t kMaxDepth = 256;
    // The longest piece expat takes at once, and the chunk size of a reply
    // longer than that.
    static constexpr std::size_t kMaxPiece = std::numeric_limits<int>::max();
    static constexpr std::size_t kChunkSize = 64 * 1024;

    static std::unique_ptr<XmlParserHelper> xmlParserWithData(std::string data);

    XmlParserHelper();
    explicit XmlParserHelper(std::string data);
    ~XmlParserHelper();
    XmlParserHelper(const XmlParserHelper&) = delete;
    XmlParserHelper& operator=(const XmlParserHelper&) = delete;

    // Appends a section parser and tells it which dispatcher feeds it.
    void addDelegate(std::shared_ptr<XmlParserHelperProtocol> delegate);
    // Removes a section parser; it must not be called for the parser whose
    // callback is running with the last reference to it.
    void deleteDelegate(const XmlParserHelperProtocol* delegate);
    const std::vector<std::shared_ptr<XmlParserHelperProtocol>>& delegates() const { return delegates_; }

    // Runs the parse to the end. True when the document was read to its end
    // without error and without being aborted.
    bool parse();

    // Called by a section parser from inside a callback: no further event is
    // delivered to any parser and parse() answers false.
    void abortParsing();

    bool wasAborted() const { return aborted_; }
    // Why the last parse failed ("" after a successful one).
    const std::string& errorDescription() const { return error_; }
    // The path of the element being read ("" between documents), valid
    // until the next event.
    std::string_view xmlPath() const { return {path_.get(), pathLength_}; }
    const std::string& data() const { return data_; }

    // Delivers one event to every registered parser whose section occurs in
    // the path.
    template <typename Arg>
    void executeDelegate(void (XmlParserHelperProtocol::*operation)(std::string_view, const Arg&),
                         std::string_view path, const Arg& argument) {
        // Indexed on purpose: a callback may unregister a parser.
        for (std::size_t i = 0; i < delegates_.size() && !stopped_; ++i) {
            XmlParserHelperProtocol* delegate = delegates_[i].get();
            if (sectionOccursIn(*delegate, path)) {
                (delegate->*operation)(path, argument);
            }
        }
    }

private:
    struct Callbacks;
    static constexpr std::size_t kMaskedDelegates = 64;

    static bool sectionOccursIn(const XmlParserHelperProtocol& delegate, std::string_view path) {
        std::string_view section = delegate.parseSection();
        return section.empty() || path.find(section) != std::string_view::npos;
    }
    // Hands one event (`call` on a parser) to every parser whose section
    // occurs in the path of `frame`.
    template <typename Call>
    void deliver(const XmlElement& frame, Call&& call) {
        // With the masks, only the parsers whose bit is set are visited. A
        // callback may unregister a parser, after which the masks no longer
        // apply: the rest of the list is then walked by index and each
        // section looked for in the path.
        std::size_t i = 0;
        if (useSectionMasks_) {
            for (std::uint64_t left = frame.sectionMatches; left != 0; left &= left - 1) {
                i = static_cast<std::size_t>(std::countr_zero(left));
                call(*delegates_[i]);
                if (stopped_ || !useSectionMasks_) {
                    break;
                }
            }
            if (useSectionMasks_ || stopped_) {
                return;
            }
            ++i;
        }
        for (; i < delegates_.size() && !stopped_; ++i) {
            XmlParserHelperProtocol& delegate = *delegates_[i];
            if (sectionOccursIn(delegate, xmlPath())) {
                call(delegate);
            }
        }
    }

    void refuse(const std::string& why);
    void reset();
    void reservePath(std::size_t length);

    std::string data_;
    std::vector<std::shared_ptr<XmlParserHelperProtocol>> delegates_;
    // Their sections, read at the start of a parse (used with the masks),
    // each with the place of its last '/' (npos when it has none).
    struct Section {
        std::string_view text;
        std::size_t lastSlash = std::string_view::npos;
    };
    std::vector<Section> sections_;
    std::uint64_t sectionsMask_ = 0;  // a bit for each of them
    // Frames are reused across elements so that a long reply does not
    // allocate a string per element; depth_ counts the open ones.
    std::vector<XmlElement> elementStack_;
    std::size_t depth_ = 0;
    // The path of the open element: its own characters rather than a
    // string's, since it grows and shrinks at every element.
    std::unique_ptr<char[]> path_;
    std::size_t pathLength_ = 0;
    std::size_t pathCapacity_ = 0;
    XML_ParserStruct* parser_ = nullptr;  // only while parse() runs
    // Off when there are too many parsers for a mask or the list changed
    // during the parse.
    bool useSectionMasks_ = true;
    // Whether expat hands over character data now (only an element's text
    // before its first child is kept).
    bool textHandlerOn_ = false;
    bool stopped_ = false;                 // no more events, for whatever reason
    std::exception_ptr pendingException_;  // thrown by a handler, rethrown by parse()
    bool aborted_ = false;                 // stopped by a section parser
    std::string error_;
};

}  // namespace lumora
