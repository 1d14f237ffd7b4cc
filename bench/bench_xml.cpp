// Parsing cost of a large services reply: expat alone, the dispatcher with
// section parsers that do nothing, and the full parse-and-reconcile into a
// store that already holds the services; the dispatcher against expat and
// a large reconcile against a small one, each pair timed in turn.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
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

// A parse by expat alone, with no handlers: the floor for any reader.
bool bareExpatParse(const std::string& xml) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void BM_BareExpat(benchmark::State& state) {
    const std::string xml = servicesReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!bareExpatParse(xml)) {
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
    void startElementAttributes(std::string_view path, const lumora::XmlAttributes& attributes) override {
        benchmark::DoNotOptimize(path.data());
    }
    void endElementText(std::string_view path, const std::string& text) override {
        benchmark::DoNotOptimize(text.data());
    }
    std::string_view parseSection() const override { return section_; }

private:
    std::string section_;
};

// The header parser and the services parser of a task, idle.
struct IdleParsers {
    std::shared_ptr<IdleSectionParser> header = std::make_shared<IdleSectionParser>("/response/header");
    std::shared_ptr<IdleSectionParser> body = std::make_shared<IdleSectionParser>("/response/body/services");

    // The reply is handed over as a task hands over what it received
    // (moved in); the dispatcher is made, fed and freed as a task does.
    bool dispatch(std::string reply) const {
        lumora::XmlParserHelper helper(std::move(reply));
        helper.addDelegate(header);
        helper.addDelegate(body);
        return helper.parse();
    }
};

void BM_Dispatcher(benchmark::State& state) {
    const std::string xml = servicesReply(static_cast<int>(state.range(0)));
    const IdleParsers parsers;
    for (auto _ : state) {
        // Making the copy is not the dispatcher's work.
        state.PauseTiming();
        std::string reply = xml;
        state.ResumeTiming();
        if (!parsers.dispatch(std::move(reply))) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_Dispatcher)->Arg(5000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

// The dispatcher against expat alone on the same 5,000-service reply: what
// the dispatcher adds (paths, section matching, text, calls to the parsers)
// over the parse itself.
void BM_DispatcherRatio(benchmark::State& state) {
    const std::string xml = servicesReply(5000);
    const IdleParsers parsers;
    // Times in process CPU seconds: time spent waiting for a core does not
    // count.
    bool ok = true;
    const double ratio = lumora::bench::alternatingRatio(
        state,
        [&] {
            std::string reply = xml;
            return lumora::bench::cpuSecondsOf([&] { ok = parsers.dispatch(std::move(reply)) && ok; });
        },
        [&] { return lumora::bench::cpuSecondsOf([&] { ok = bareExpatParse(xml) && ok; }); });
    if (!ok) state.SkipWithError("parse failed");
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_DispatcherRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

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

// The public directory's reply naming `count` services of its four partner
// directories, and a store that already holds every one of them.
class ReconcileBench {
public:
    explicit ReconcileBench(int count) : xml_(servicesReply(count)), store_("xml") {
        auto context = store_.service().newPrivateContext();
        publicDirectory_ = context->insertNew<lumora::LMDirectory>();
        publicDirectory_->setDirectoryId("lumoraPPL");
        publicDirectory_->setType("PPL");
        for (int i = 0; i < 4; ++i) {
            auto partner = context->insertNew<lumora::LMDirectory>();
            partner->setDirectoryId("partner" + std::to_string(i));
            partner->setType("PARTNER");
        }
        ready_ = parseServices(xml_, context, publicDirectory_) && context->save();
    }

    bool ready() const { return ready_; }

    // The reply read again into a fresh context: every service found and
    // compared, nothing saved.
    bool reconcile() {
        auto context = store_.service().newPrivateContext();
        if (!parseServices(xml_, context, publicDirectory_)) return false;
        benchmark::DoNotOptimize(context->hasChanges());
        return true;
    }

private:
    std::string xml_;
    ScratchStore store_;
    std::shared_ptr<lumora::LMDirectory> publicDirectory_;
    bool ready_ = false;
};

void BM_Reconcile(benchmark::State& state) {
    ReconcileBench bench(static_cast<int>(state.range(0)));
    if (!bench.ready()) {
        state.SkipWithError("could not fill the store");
        return;
    }
    for (auto _ : state) {
        if (!bench.reconcile()) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_Reconcile)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steady);

// The reconcile of 5,000 services against that of 500, each in its own
// store: ten times the services should cost about ten times as much, not
// more (a lookup or a bookkeeping step that grows with the store shows
// here first).
void BM_ReconcileRatio(benchmark::State& state) {
    ReconcileBench many(5000);
    ReconcileBench few(500);
    if (!many.ready() || !few.ready()) {
        state.SkipWithError("could not fill the stores");
        return;
    }
    // The store's work may run on other threads too: process CPU time.
    bool ok = true;
    const double ratio = lumora::bench::alternatingRatio(
        state, [&] { return lumora::bench::cpuSecondsOf([&] { ok = many.reconcile() && ok; }); },
        [&] { return lumora::bench::cpuSecondsOf([&] { ok = few.reconcile() && ok; }); });
    if (!ok) state.SkipWithError("parse failed");
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ReconcileRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steadyLong);

}  // namespace
