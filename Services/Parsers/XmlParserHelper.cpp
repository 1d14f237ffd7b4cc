#include "Services/Parsers/XmlParserHelper.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumora {

namespace {

// A thread keeps its last expat parser for the next reply: XML_ParserReset
// brings a parser back to its first state (no handlers, no user data, a new
// hash salt, no DTD) but keeps its input buffer, so a worker that reads one
// large reply after another copies each into memory it already holds instead
// of fresh pages (each a page fault, and a large reply's copy takes
// thousands). A parse nested inside a callback finds the slot empty and
// makes its own. The price is the buffer held between parses: a parser that
// read more than kKeptParserReply bytes is freed rather than kept.
constexpr std::size_t kKeptParserReply = 8 * 1024 * 1024;

struct ExpatParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ExpatParser = std::unique_ptr<XML_ParserStruct, ExpatParserFree>;

thread_local ExpatParser keptExpatParser;

ExpatParser borrowExpatParser() {
    if (keptExpatParser) {
        return std::move(keptExpatParser);
    }
    return ExpatParser(XML_ParserCreate(nullptr));
}

void keepExpatParser(ExpatParser parser, std::size_t replySize) {
    if (replySize > kKeptParserReply || keptExpatParser) {
        return;
    }
    // Reset now rather than at the next parse: whatever this reply left in
    // the parser (its tags, names, encoding) is released at once.
    if (XML_ParserReset(parser.get(), nullptr) == XML_TRUE) {
        keptExpatParser = std::move(parser);
    }
}

}  // namespace

// expat's C callbacks, working on the dispatcher given as user data. The
// element and text handlers run once per element or text piece of a reply:
// each is written out whole here, so that expat's call is the only call
// (besides the section parsers') an event costs.
struct XmlParserHelper::Callbacks {
    static XmlParserHelper& self(void* userData) { return *static_cast<XmlParserHelper*>(userData); }

    // An exception must not unwind through expat's C frames (its parser
    // state would leak): it is kept, the parse stopped, and it is thrown
    // again once expat has returned. Called from inside the catch block.
    [[gnu::cold, gnu::noinline]] static void handlerFailed(XmlParserHelper& helper) {
        if (!helper.pendingException_) helper.pendingException_ = std::current_exception();
        helper.refuse("a handler failed");
    }

    static void start(void* userData, const XML_Char* name, const XML_Char** attributes) {
        XmlParserHelper& helper = self(userData);
        try {
            elementStart(helper, name, attributes);
        } catch (...) {
            handlerFailed(helper);
        }
    }
    static void end(void* userData, const XML_Char*) {
        XmlParserHelper& helper = self(userData);
        try {
            elementEnd(helper);
        } catch (...) {
            handlerFailed(helper);
        }
    }
    static void characters(void* userData, const XML_Char* chunk, int length) {
        XmlParserHelper& helper = self(userData);
        // expat may still report an event or two after a stop; they are
        // dropped, as is text outside the root element.
        if (length <= 0 || helper.stopped_ || helper.depth_ == 0) {
            return;
        }
        try {
            helper.elementStack_[helper.depth_ - 1].text.append(chunk, static_cast<std::size_t>(length));
        } catch (...) {
            handlerFailed(helper);
        }
    }

    [[gnu::always_inline]] static void elementStart(XmlParserHelper& h, const char* name,
                                                    const char* const* attributes) {
        if (h.stopped_) {
            return;
        }
        if (h.depth_ == kMaxDepth) {
            h.refuse("elements nested too deeply");
            return;
        }
        if (h.depth_ == h.elementStack_.size()) {
            h.elementStack_.emplace_back();
        }
        XmlElement& frame = h.elementStack_[h.depth_++];
        // The new element's leading text is wanted (the element end turns
        // the handler off again).
        if (!h.textHandlerOn_) {
            XML_SetCharacterDataHandler(h.parser_, &Callbacks::characters);
            h.textHandlerOn_ = true;
        }
        frame.text.clear();
        frame.parentPathLength = h.pathLength_;
        const std::size_t nameLength = std::strlen(name);
        const std::size_t pathLength = h.pathLength_ + 1 + nameLength;
        if (pathLength > h.pathCapacity_) {
            h.reservePath(pathLength);
        }
        char* const end = h.path_.get() + h.pathLength_;
        *end = '/';
        std::memcpy(end + 1, name, nameLength);
        h.pathLength_ = pathLength;
        if (h.useSectionMasks_) {
            computeSectionMatches(h, frame, h.depth_ > 1 ? h.elementStack_[h.depth_ - 2].sectionMatches : 0);
        }
        const XmlAttributes table(attributes);
        h.deliver(frame, [&](XmlParserHelperProtocol& parser) {
            parser.startElementAttributes(h.xmlPath(), table);
        });
    }

    [[gnu::always_inline]] static void elementEnd(XmlParserHelper& h) {
        if (h.stopped_ || h.depth_ == 0) {
            return;
        }
        // expat only reports an end that matches the open element, so the
        // last path component is this element.
        const XmlElement& frame = h.elementStack_[--h.depth_];
        h.deliver(frame,
                  [&](XmlParserHelperProtocol& parser) { parser.endElementText(h.xmlPath(), frame.text); });
        h.pathLength_ = frame.parentPathLength;
        // Back in the parent, which has had a child: only the text before an
        // element's first child counts, so expat hands over no text until the
        // next element starts (the white space between sibling elements is
        // much of a reply's characters).
        if (h.depth_ > 0 && h.parser_ != nullptr && h.textHandlerOn_) {
            XML_SetCharacterDataHandler(h.parser_, nullptr);
            h.textHandlerOn_ = false;
        }
    }

    // Which parsers' sections occur in the path of the element just opened,
    // from its parent's answer: a section found in the parent's path is found
    // in every path below it, so only the parsers not matched yet are looked
    // at (usually one or none). Only occurrences that reach into the newly
    // appended "/name" can be new. Names hold no '/', so such an occurrence
    // of a section with a '/' has its last '/' on the one before the name:
    // there is one place to compare, not a search. A section without '/' can
    // only lie inside the name.
    [[gnu::always_inline]] static void computeSectionMatches(const XmlParserHelper& h, XmlElement& frame,
                                                             std::uint64_t parentMatches) {
        std::uint64_t matches = parentMatches;
        const std::size_t slash = frame.parentPathLength;
        const std::string_view path = h.xmlPath();
        for (std::uint64_t left = h.sectionsMask_ & ~parentMatches; left != 0; left &= left - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(left));
            const Section& section = h.sections_[i];
            bool found = false;
            if (section.text.empty()) {
                found = true;
            } else if (section.lastSlash == std::string_view::npos) {
                found = path.find(section.text, slash + 1) != std::string_view::npos;
            } else if (section.lastSlash <= slash) {
                // Last characters first: most sections miss there (on the
                // name or the length), without a call.
                const std::size_t begin = slash - section.lastSlash;
                const std::size_t length = section.text.size();
                found = path.size() - begin >= length && path[begin + length - 1] == section.text.back() &&
                        std::memcmp(path.data() + begin, section.text.data(), length) == 0;
            }
            if (found) {
                matches |= left & -left;
            }
        }
        frame.sectionMatches = matches;
    }

    // A reply has no business declaring a document type: entity
    // declarations (billion laughs) and external entities (files read from
    // disk) can only come with one, so the whole declaration is refused
    // before its internal subset is read.
    static void doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        self(userData).refuse("document type declarations are not accepted");
    }
    static void entityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*) {
        self(userData).refuse("entity declarations are not accepted");
    }
    static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                              const XML_Char*) {
        return XML_STATUS_ERROR;
    }
};

std::unique_ptr<XmlParserHelper> XmlParserHelper::xmlParserWithData(std::string data) {
    return std::make_unique<XmlParserHelper>(std::move(data));
}

XmlParserHelper::XmlParserHelper() = default;

XmlParserHelper::XmlParserHelper(std::string data) : data_(std::move(data)) {}

XmlParserHelper::~XmlParserHelper() {
    for (auto& delegate : delegates_) {
        delegate->setParserHelper(nullptr);
    }
}

void XmlParserHelper::addDelegate(std::shared_ptr<XmlParserHelperProtocol> delegate) {
    if (!delegate) {
        return;
    }
    delegate->setParserHelper(this);
    delegates_.push_back(std::move(delegate));
    if (parser_ != nullptr) {
        useSectionMasks_ = false;
    }
}

void XmlParserHelper::deleteDelegate(const XmlParserHelperProtocol* delegate) {
    auto it = std::find_if(delegates_.begin(), delegates_.end(),
                           [delegate](const auto& d) { return d.get() == delegate; });
    if (it != delegates_.end()) {
        (*it)->setParserHelper(nullptr);
        delegates_.erase(it);
        if (parser_ != nullptr) {
            useSectionMasks_ = false;
        }
    }
}

void XmlParserHelper::reset() {
    depth_ = 0;
    pathLength_ = 0;
    stopped_ = false;
    aborted_ = false;
    error_.clear();
    useSectionMasks_ = delegates_.size() <= kMaskedDelegates;
    // A parser's section never changes: asked once per parse, not per element.
    sections_.clear();
    for (const auto& delegate : delegates_) {
        const std::string_view section = delegate->parseSection();
        sections_.push_back(Section{section, section.rfind('/')});
    }
    sectionsMask_ = sections_.size() >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << sections_.size()) - 1;
}

void XmlParserHelper::reservePath(std::size_t length) {
    const std::size_t capacity = std::max<std::size_t>({length, 2 * pathCapacity_, 256});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (pathLength_ > 0) {
        std::memcpy(grown.get(), path_.get(), pathLength_);
    }
    path_ = std::move(grown);
    pathCapacity_ = capacity;
}

bool XmlParserHelper::parse() {
    reset();
    if (data_.empty()) {
        error_ = "no data";
        return false;
    }
    ExpatParser owned = borrowExpatParser();
    if (!owned) {
        error_ = "out of memory";
        return false;
    }
    XML_Parser parser = owned.get();
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(parser, &Callbacks::characters);
    textHandlerOn_ = true;
    XML_SetStartDoctypeDeclHandler(parser, &Callbacks::doctype);
    XML_SetEntityDeclHandler(parser, &Callbacks::entityDeclaration);
    XML_SetExternalEntityRefHandler(parser, &Callbacks::externalEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // Handed to expat in one final piece: expat works out line and column
    // positions by a second pass over every piece that is not the last, which
    // costs a reply handed over in chunks about an eighth more. Only a reply
    // too long for expat's int length goes in chunks.
    const std::size_t piece = data_.size() <= kMaxPiece ? data_.size() : kChunkSize;
    bool ok = true;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(piece, data_.size() - offset);
        const bool last = offset + length == data_.size();
        if (XML_Parse(parser, data_.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += length;
    } while (offset < data_.size());

    if (!ok && error_.empty()) {
        error_ = XML_ErrorString(XML_GetErrorCode(parser));
        error_ += " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
    }
    if (ok && stopped_) {
        ok = false;  // only a refusal inside a handler can get here
    }
    parser_ = nullptr;
    keepExpatParser(std::move(owned), data_.size());
    if (pendingException_) {
        std::rethrow_exception(std::exchange(pendingException_, nullptr));
    }
    return ok;
}

void XmlParserHelper::abortParsing() {
    if (parser_ == nullptr || stopped_) {
        return;
    }
    aborted_ = true;
    error_ = "aborted";
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
}

void XmlParserHelper::refuse(const std::string& why) {
    if (stopped_) {
        return;
    }
    error_ = why;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
}

}  // namespace lumora
