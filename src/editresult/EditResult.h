#pragma once

#include "app/ModalForm.h"

namespace orvane {

// The result entry dialog: a second-line result, a note and the done mark.
class TfmEditResult final : public ModalForm {
    Q_OBJECT
public:
    explicit TfmEditResult(QWidget* parent = nullptr);
};

} // namespace orvane
