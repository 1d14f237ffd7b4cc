#pragma once

namespace lumora {

class ResponseHeaderXmlParser;

// The header parser's delegate (the task executor).
class ResponseHeaderXmlParserProtocol {
public:
    virtual ~ResponseHeaderXmlParserProtocol() = default;

    // Called on the parsing thread when "/response/header" is complete.
    // True when the rest of the reply must not be parsed; the default lets
    // the parse go on.
    virtual bool finishedHeaderParsing(ResponseHeaderXmlParser& parser) { return false; }
};

}  // namespace lumora
