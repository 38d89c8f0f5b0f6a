#include "app/save_dialog.h"

#include <QFileDialog>

namespace bio {

QFileDialog* LazySaveDialog::Get() {
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(parent_);
        setUp_(*dialog_);
    }
    return dialog_;
}

}  // namespace bio
