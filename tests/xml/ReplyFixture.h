#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/Parsers/Parser.h"
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Parsers/XmlParserHelper.h"
#include "tests/support/TempDir.h"
#include "tests/xml/Fixtures.h"

namespace lumora::test {

// A store of its own per test, with the directories a reply is read
// against, and the executor's way of running section parsers over a reply:
// header parser first, then the task's parsers, each given the task's
// context and directory.
class ReplyFixture : public ::testing::Test {
protected:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    ReplyFixture() : store_(std::make_unique<DataModelService>(dir_.path())) {}

    ContextPtr newContext() { return store_->newPrivateContext(); }

    // Makes and saves a directory; answers its row in a fresh context.
    std::shared_ptr<LMDirectory> makeDirectory(const std::string& id, const std::string& type) {
        auto context = newContext();
        auto directory = context->insertNew<LMDirectory>();
        directory->setDirectoryId(id);
        directory->setType(type);
        directory->setName(id);
        save(context);
        return directory;
    }

    static void save(const ContextPtr& context) {
        platform::StoreError error;
        ASSERT_TRUE(context->save(&error)) << error.description;
    }

    // Runs the reply through a dispatcher with the header parser and the
    // given parsers, as the executor does, and saves when the parse succeeded.
    bool parse(const std::string& xml, const ContextPtr& context,
               const std::shared_ptr<LMDirectory>& directory, std::vector<std::shared_ptr<Parser>> parsers,
               ResponseHeaderXmlParserProtocol* headerDelegate = nullptr) {
        XmlParserHelper helper(xml);
        header_ = std::make_shared<ResponseHeaderXmlParser>();
        header_->setDelegate(headerDelegate);
        parsers.insert(parsers.begin(), header_);
        for (const auto& parser : parsers) {
            helper.addDelegate(parser);
            if (!parser->context()) parser->setContext(context);
            if (!parser->directory()) parser->setDirectory(directory);
        }
        const bool ok = helper.parse();
        for (const auto& parser : parsers) helper.deleteDelegate(parser.get());
        if (ok) save(context);
        return ok;
    }

    bool parseFixture(const std::string& name, const ContextPtr& context,
                      const std::shared_ptr<LMDirectory>& directory,
                      std::vector<std::shared_ptr<Parser>> parsers) {
        return parse(readFixture(name), context, directory, std::move(parsers));
    }

    template <class Row>
    std::vector<std::shared_ptr<Row>> all(const ContextPtr& context) {
        return context->fetch<Row>(platform::FetchRequest(Row::kEntityName));
    }

    // Rows sorted by one text attribute, for order-independent checks.
    template <class Row, class Key>
    static std::vector<std::shared_ptr<Row>> sortedBy(std::vector<std::shared_ptr<Row>> rows, Key key) {
        std::sort(rows.begin(), rows.end(),
                  [&](const auto& a, const auto& b) { return key(*a).value_or("") < key(*b).value_or(""); });
        return rows;
    }

    TempDir dir_{"lumora-xml-store"};
    std::unique_ptr<DataModelService> store_;
    std::shared_ptr<ResponseHeaderXmlParser> header_;
};

}  // namespace lumora::test
