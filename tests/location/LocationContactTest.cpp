// Adding a location to the contacts: the record the list builds, the
// contact view it presents, and the vCard file the add writes (its fields,
// their escaping and a safe file name).
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/UI/PersonRecord.h"
#include "tests/location/LocationFixture.h"

namespace lumora::test {

namespace {

// The unfolded content lines of a vCard.
std::vector<std::string> vCardLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

}  // namespace

class LocationContactTest : public LocationScreensTest {
protected:
    // The run's data root outlives a test: each test starts without cards.
    void SetUp() override {
        LocationScreensTest::SetUp();
        std::filesystem::remove_all(platform::FileManagerPaths::dataRoot() / "Contacts");
    }

    // A location with a name from outside, its company, its address and
    // its mail address.
    std::shared_ptr<Service> location(const std::string& name) {
        auto service = storeService(storeDirectory({}), {.name = name});
        service->setCompanyName(std::string("Front Desk; Printing, Inc."));
        EXPECT_TRUE(mainContext()->save());
        addSection(service, "ADDRESS", "Address", {{"City", "Chicago", 2}, {"Street", "100 Main Street", 1}});
        addLink(service, "EMAIL", std::string("desk@example.org"));
        return service;
    }
    std::shared_ptr<platform::UnknownPersonViewController> contactView() const {
        auto top = platform::Application::sharedApplication().topViewController();
        return std::dynamic_pointer_cast<platform::UnknownPersonViewController>(top);
    }
};

// The record: nickname, organisation, the address joined in order, the
// mail address labelled "email", the service's icon as PNG; no telephone
// number, which nothing on the list sets.
TEST_F(LocationContactTest, TheRecordCarriesTheLocationsFields) {
    openSections(location("Front desk printer"));
    const auto person = sections_->buildContactDetails();
    EXPECT_EQ(person.nickname, "Front desk printer");
    EXPECT_EQ(person.organization, "Front Desk; Printing, Inc.");
    EXPECT_EQ(person.workStreet, "100 Main Street, Chicago");
    EXPECT_EQ(person.email, "desk@example.org");
    EXPECT_EQ(person.emailLabel, "email");
    EXPECT_FALSE(person.mobileNumber);
    if (person.image) {
        ASSERT_GE(person.image->size(), 8u);
        EXPECT_EQ(std::string(person.image->begin() + 1, person.image->begin() + 4), "PNG");
    }
}

// The last row presents the contact view in a navigation of its own; its
// Add writes the vCard and closes it.
TEST_F(LocationContactTest, AddWritesTheVCardAndCloses) {
    openSections(location("Front desk printer"));
    ASSERT_EQ(platform::ScreenInput::selectRow({0, 9}), platform::InputResult::Done);
    step(0.5);
    auto shown = contactView();
    ASSERT_TRUE(shown) << topClass();
    EXPECT_EQ(shown, sections_->unknownPersonViewController());
    EXPECT_TRUE(shown->allowsAddingToAddressBook());
    ASSERT_EQ(platform::ScreenInput::tap("Add to Contacts"), platform::InputResult::Done);
    step(0.5);
    EXPECT_EQ(top(), sections_);
    const auto written = platform::AddressBook::lastWritten();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->parent_path(), platform::FileManagerPaths::dataRoot() / "Contacts");
    EXPECT_EQ(written->filename(), "Front desk printer.vcf");
    const auto text = platform::AtomicFile::read(*written);
    ASSERT_TRUE(text);
    const auto lines = vCardLines(*text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "BEGIN:VCARD");
    EXPECT_EQ(lines[1], "VERSION:4.0");
    EXPECT_EQ(lines.back(), "END:VCARD");
    EXPECT_TRUE(hasLine(lines, "NICKNAME:Front desk printer"));
    EXPECT_TRUE(hasLine(lines, "ORG:Front Desk\\; Printing\\, Inc."));
    EXPECT_TRUE(hasLine(lines, "EMAIL;LABEL=\"email\":desk@example.org"));
    EXPECT_TRUE(hasLine(lines, "ADR;TYPE=work:;;100 Main Street\\, Chicago;;;;"));
    // Back on the list, its rows take taps again.
    EXPECT_FALSE(sections_->didSelectRow());
}

// A name from outside: it cannot leave the folder, add a property, or
// overwrite an earlier contact.
TEST_F(LocationContactTest, ANameFromOutsideIsEscapedAndMadeSafe) {
    const std::string name = "../../evil\nBEGIN:VCARD;x,y\\";
    openSections(location(name));
    const auto person = sections_->buildContactDetails();
    const auto first = platform::AddressBook::addPerson(person);
    const auto second = platform::AddressBook::addPerson(person);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    const auto folder = platform::FileManagerPaths::dataRoot() / "Contacts";
    for (const auto& path : {*first, *second}) {
        EXPECT_EQ(path.parent_path(), folder);
        EXPECT_EQ(path.extension(), ".vcf");
    }
    EXPECT_NE(*first, *second);
    const auto lines = vCardLines(*platform::AtomicFile::read(*first));
    EXPECT_TRUE(hasLine(lines, "NICKNAME:../../evil\\nBEGIN:VCARD\\;x\\,y\\\\"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN:VCARD"), 1);
}

// Lines fold at 75 octets, never inside a character.
TEST_F(LocationContactTest, LongValuesFoldBetweenCharacters) {
    platform::PersonRecord person;
    person.nickname = std::string(40, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(100, 'b');
    const auto text = platform::AddressBook::vCardText(person);
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        // A continuation never starts inside a UTF-8 sequence.
        const std::size_t first = text[start] == ' ' ? start + 1 : start;
        if (first < end) {
            EXPECT_NE(static_cast<unsigned char>(text[first]) & 0xC0, 0x80);
        }
        start = end + 2;
    }
    EXPECT_TRUE(hasLine(vCardLines(text), "NICKNAME:" + *person.nickname));
}

}  // namespace lumora::test
