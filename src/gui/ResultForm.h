#pragma once

#include "core/calls/ResultEntry.h"
#include "gui/ModalForm.h"

#include <optional>

namespace orvane {

// The result dialog as the main window drives it; the form itself is
// TfmEditResult (gui/editresult).
class ResultForm : public ModalForm {
public:
    using ModalForm::ModalForm;

    // The caption of result button `choice` (1 to 4).
    virtual void setResultCaption(int choice, const QString& caption) = 0;
    // An entry to show again at the next showing instead of an empty one
    // (its note and choice; the done mark stays as it is).
    virtual void setEntryToRestore(std::optional<ResultEntry> entry) = 0;
    // The entry as the dialog ended.
    [[nodiscard]] virtual ResultEntry entry() const = 0;
};

// Makes the result dialog, once per main window.
[[nodiscard]] ResultForm* newResultForm(QWidget* parent);

} // namespace orvane
