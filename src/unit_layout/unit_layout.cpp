// Placeholder until the sheets window is built.
#include "unit_layout.h"

#include <QCloseEvent>

Tform_layout* form_layout = nullptr;

bool SaveImageDialogState::Execute() { return false; }
Tform_layout::Tform_layout(QWidget* parent) : QDialog(parent)
{
    form_layout = this;
    setWindowTitle(QStringLiteral("Vesmark - макеты"));
}
Tform_layout::~Tform_layout()
{
    if (form_layout == this)
        form_layout = nullptr;
}
int Tform_layout::sheet_count() const { return 0; }
ImageView* Tform_layout::sheet_view(int) const { return nullptr; }
ImageView* Tform_layout::current_sheet_view() const { return nullptr; }
ImageView* Tform_layout::add_sheet(const QString&, int) { return nullptr; }
void Tform_layout::info_refresh() {}
void Tform_layout::FormActivate() {}
void Tform_layout::LPagesChange() {}
void Tform_layout::SpeedButton1Click() {}
void Tform_layout::SpeedButton2Click() {}
void Tform_layout::SpeedButton3Click() {}
void Tform_layout::SpeedButton4Click() {}
void Tform_layout::SpeedButton5Click() {}
void Tform_layout::FormClose() {}
void Tform_layout::showEvent(QShowEvent* e) { QDialog::showEvent(e); }
void Tform_layout::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }
void Tform_layout::reject() { QDialog::reject(); }
