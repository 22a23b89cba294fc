#pragma once
// The sheets window: the list of composed or loaded A4 sheets, saving and printing them.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <memory>

class ImageView;
class InOrderRun;
class QLabel;
class RunProgress;
class SheetPage;
struct SheetRecipe;
struct ImageMeta;
class QPrinter;
class QTabWidget;
class QToolButton;

// The one save dialog of the run: remembers the last chosen name.
struct SaveImageDialogState {
    QString FileName;
    bool Execute(); // true when the operator chose a name; FileName holds it
};

class Tform_layout : public QDialog {
    Q_OBJECT
public:
    explicit Tform_layout(QWidget* parent = nullptr);
    ~Tform_layout() override;

    QTabWidget* LPages = nullptr;
    QWidget* info_panel = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel2 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Удалить "
    QToolButton* SpeedButton2 = nullptr; // "Сохранить..."
    QToolButton* SpeedButton3 = nullptr; // "Сохранить все..."
    QToolButton* SpeedButton4 = nullptr; // "Печать..."
    QToolButton* SpeedButton5 = nullptr; // "Загрузить готовую компоновку..."
    QLabel* StatusBar1 = nullptr;
    RunProgress* run_progress = nullptr; // Save all: bar, count, stop button
    SaveImageDialogState SaveImageEnDialog1;

    int sheet_count() const;
    // The sheet's view with its full 300 dpi pixels in it, made from its plan when it is a
    // composed sheet (only a couple of sheets hold them at a time; the others show a small
    // picture). nullptr when there is no such sheet or its pixels cannot be made
    // (sheet_error() says why).
    ImageView* sheet_view(int index) const;
    ImageView* current_sheet_view() const; // nullptr when the list is empty
    QString sheet_error() const { return sheet_error_; }
    // Adds a sheet page (caption, icon code) with an empty view, made current.
    ImageView* add_sheet(const QString& caption, int icon);
    // Adds a composed sheet that is its plan: recipe is filled by the caller before the
    // window is shown. Made current.
    void add_planned_sheet(const QString& caption, int icon, std::shared_ptr<const SheetRecipe> recipe);
    // The sheet's full pixels and metadata, made from its plan or taken from its picture,
    // without loading them into the view. False with a reason when they cannot be had.
    bool sheet_pixels(int index, QImage& image, ImageMeta& meta, QString* error = nullptr) const;
    int sheets_in_memory() const; // sheets whose full pixels are held now (tests)
    // The photos printed on a sheet (order ids), so that printing or saving it counts for them.
    void add_sheet_photo(int index, quint64 photo);
    QList<quint64> sheet_photos(int index) const;
    // count sheets from first were printed or saved.
    void sheets_output(int first, int count) const;
    // The tab icons, index = format code (the main window's list, attached by each run).
    void set_icons(const QList<QPixmap>& icons) { icons_ = icons; }
    void info_refresh();
    void set_status(const QString& text); // the status line; also announced by status_changed

    void FormActivate();
    void LPagesChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click(); // Save all, waiting for it (start_save_all() for the button)
    void start_save_all();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void FormClose();

signals:
    void status_changed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    SheetPage* sheet_page(int index) const;
    bool load_sheet(SheetPage* page) const; // makes a planned sheet's pixels, evicting older ones
    void show_sheet(SheetPage* page) const; // the small picture of a planned sheet, then fitted

    mutable QList<QPointer<SheetPage>> loaded_; // planned sheets holding full pixels, most recent last
    QList<QPixmap> icons_;
    mutable QString sheet_error_;
    std::unique_ptr<QPrinter> printer_; // keeps the printer chosen last
    QPointer<InOrderRun> save_run_; // Save all under way
    bool saving_ = false;               // Save all lets events run: the list must stay as it is
};

extern Tform_layout* form_layout;
