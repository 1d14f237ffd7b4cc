// Parsing cost of a large services reply: expat alone, the dispatcher with
// section parsers that do nothing, and the full parse-and-reconcile into a
// store that already holds the services.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Parsers/ServicesXmlParser.h"
#include "Services/Parsers/XmlParserHelper.h"
#include "Services/Parsers/XmlParserHelperProtocol.h"
#include "bench/ScratchStore.h"
#include "bench/Steady.h"

namespace {

// A search reply of `count` services, each with two links and two sections
// of three tags, shaped like the cloud service's replies.
std::string servicesReply(int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><header querytime=\"12\" "
        "version=\"3\"><status>"
        "<code>0</code><severity>0</severity><message>OK</message></status></header>\n<body><services>\n";
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        xml += "<service id=\"svc" + id + "\" directory=\"partner" + std::to_string(i % 4) +
               "\" status=\"ONLINE\" hash=\"h" + id + "\" popularity=\"" + std::to_string(i % 100) +
               "\" settings=\"7\">\n"
               "  <name>Print Shop " +
               id + "</name><display>Print Shop " + id +
               " - Main Street</display>\n"
               "  <icon>http%3A%2F%2Fexample.com%2Ficon" +
               id + ".png</icon><brand>Brand%20" + id +
               "</brand>\n"
               "  <geolocation><latitude>48.85" +
               id + "</latitude><longitude>2.35" + id +
               "</longitude><distance>12.5</distance><distancerank>3</distancerank></geolocation>\n"
               "  <connection><type>1</type><data>cloud</data></connection>\n"
               "  <device><color>yes</color><duplex>no</duplex><modelname>Model " +
               id +
               "</modelname><mediasize>A4</mediasize><type>2</type>"
               "<network><host>host" +
               id +
               ".example.com</host><hoststatus>up</hoststatus></network></device>\n"
               "  <links><link type=\"PHONE\" data=\"%2B33100" +
               id +
               "\">Call us</link>"
               "<link type=\"MAP\" data=\"geo%3A48.85%2C2.35\">Map</link></links>\n"
               "  <sections><section type=\"ADDRESS\" title=\"Address\" icon=\"a.png\">"
               "<tag label=\"Street\">" +
               id +
               " Main Street</tag><tag label=\"City\">Paris</tag>"
               "<tag label=\"Zip\">75001</tag></section>"
               "<section type=\"OPERATION\" title=\"Hours\" icon=\"o.png\"><tag label=\"Mon\">9-18</tag>"
               "<tag label=\"Tue\">9-18</tag><tag label=\"Sat\">closed</tag></section></sections>\n"
               "</service>\n";
    }
    xml += "</services></body></response>\n";
    return xml;
}

void BM_BareExpat(benchmark::State& state) {
    const std::string xml = servicesReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        const bool ok =
            XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!ok) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_BareExpat)->Arg(5000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

// The header parser and a body parser, as a task registers them, doing
// nothing with what they receive.
class IdleSectionParser : public lumora::XmlParserHelperProtocol {
public:
    explicit IdleSectionParser(std::string section) : section_(std::move(section)) {}
    void startElementAttributes(const std::string& path, const lumora::XmlAttributes& attributes) override {
        benchmark::DoNotOptimize(path.data());
    }
    void endElementText(const std::string& path, const std::string& text) override {
        benchmark::DoNotOptimize(text.data());
    }
    std::string_view parseSection() const override { return section_; }

private:
    std::string section_;
};

void BM_Dispatcher(benchmark::State& state) {
    const std::string xml = servicesReply(static_cast<int>(state.range(0)));
    auto header = std::make_shared<IdleSectionParser>("/response/header");
    auto body = std::make_shared<IdleSectionParser>("/response/body/services");
    for (auto _ : state) {
        // The reply is handed over as a task hands over what it received
        // (moved in); making the copy is not the dispatcher's work.
        state.PauseTiming();
        std::string reply = xml;
        state.ResumeTiming();
        lumora::XmlParserHelper helper(std::move(reply));
        helper.addDelegate(header);
        helper.addDelegate(body);
        if (!helper.parse()) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_Dispatcher)->Arg(5000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

using ScratchStore = lumora::bench::ScratchStore;

bool parseServices(const std::string& xml, const std::shared_ptr<lumora::LMManagedObjectContext>& context,
                   const std::shared_ptr<lumora::LMDirectory>& directory) {
    lumora::XmlParserHelper helper(xml);
    auto parser = std::make_shared<lumora::ServicesXmlParser>();
    parser->setContext(context);
    parser->setDirectory(directory);
    helper.addDelegate(parser);
    return helper.parse();
}

// The public directory's reply naming services of its four partner
// directories, parsed into a store that already holds every one of them.
void BM_Reconcile(benchmark::State& state) {
    const std::string xml = servicesReply(static_cast<int>(state.range(0)));
    ScratchStore store("xml");
    std::shared_ptr<lumora::LMDirectory> publicDirectory;
    {
        auto context = store.service().newPrivateContext();
        publicDirectory = context->insertNew<lumora::LMDirectory>();
        publicDirectory->setDirectoryId("lumoraPPL");
        publicDirectory->setType("PPL");
        for (int i = 0; i < 4; ++i) {
            auto partner = context->insertNew<lumora::LMDirectory>();
            partner->setDirectoryId("partner" + std::to_string(i));
            partner->setType("PARTNER");
        }
        if (!parseServices(xml, context, publicDirectory) || !context->save()) {
            state.SkipWithError("could not fill the store");
            return;
        }
    }
    for (auto _ : state) {
        auto context = store.service().newPrivateContext();
        if (!parseServices(xml, context, publicDirectory)) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(context->hasChanges());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_Reconcile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

}  // namespace
