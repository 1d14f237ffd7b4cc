#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PersonRecord.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// A person not in the address book yet, shown field by field with the
// button that adds them (AddressBook::addPerson). The delegate hears the
// outcome: the written file, or nothing when the add failed. Built in code.
// Main thread.
class UnknownPersonViewController : public ViewController {
public:
    using Completion =
        std::function<void(UnknownPersonViewController&, std::optional<std::filesystem::path>)>;

    UnknownPersonViewController() = default;
    std::string className() const override { return "UnknownPersonViewController"; }

    void setDisplayedPerson(PersonRecord person) { person_ = std::move(person); }
    const PersonRecord& displayedPerson() const { return person_; }
    void setAllowsAddingToAddressBook(bool on) { allowsAdding_ = on; }
    bool allowsAddingToAddressBook() const { return allowsAdding_; }
    void setUnknownPersonViewDelegate(Completion completion) { completion_ = std::move(completion); }

    // What the add button does.
    void addToAddressBook();
    // The field lines as shown ("label: value").
    const std::vector<std::shared_ptr<Label>>& fieldLabels() const { return fieldLabels_; }
    const std::shared_ptr<Button>& addButton() const { return addButton_; }

protected:
    void viewDidLoad() override;

private:
    PersonRecord person_;
    bool allowsAdding_ = false;
    Completion completion_;
    std::vector<std::shared_ptr<Label>> fieldLabels_;
    std::shared_ptr<Button> addButton_;
};

}  // namespace platform
