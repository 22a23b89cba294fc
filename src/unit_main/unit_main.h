#pragma once
// The main window: photo set, framing, commands, statistics, composition, stamp, export.
// Its methods are split into files by concern (main_*.cpp).
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "order.h"
#include "formats.h"
#include "kept_settings.h"
#include "order_journal.h"
#include "stamp.h"
#include "window_settings.h"

class ColorSwatch;
class ImageView;
class OutlineFrame;
class Photo;
class PhotoPage;
class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
struct SheetRecipe;
class InOrderRun;
class QMenu;
class QRadioButton;
class QSettings;
class QSpinBox;
class QTabWidget;
class QToolButton;
class RunProgress;

// Radio group with a chosen item index; changing the item, by click or by code, runs on_click.
class RadioGroup;

// Holds the last file name of the ready-sheet open dialog for the whole run.
struct OpenImageDialogState {
    QString title;
    QString FileName;
    bool Execute(); // true when the operator chose a file
};

class Tform_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tform_main(QWidget* parent = nullptr);
    ~Tform_main() override;
    using QMainWindow::resize;

    // --- controls (named as in the window's design; objectName equals the member name) ---
    QWidget* left_panel = nullptr;
    QWidget* tool_panel = nullptr;
    QTabWidget* SPages = nullptr;
    QLabel* info_panel = nullptr;
    QLabel* StatusBar1 = nullptr; // the status bar's one text field
    RunProgress* run_progress = nullptr; // bar, count and stop button of long runs, in the status bar

    QGroupBox* GroupBox1 = nullptr;
    QToolButton* maket_1_check = nullptr;
    QToolButton* maket_2_check = nullptr;
    QToolButton* maket_3_check = nullptr;
    QToolButton* maket_4_check = nullptr;
    QButtonGroup* maket_group = nullptr;
    OutlineFrame* frame1 = nullptr;
    OutlineFrame* frame2 = nullptr;
    OutlineFrame* frame3 = nullptr;
    OutlineFrame* frame4 = nullptr;
    QCheckBox* next_photo = nullptr;
    RadioGroup* h_or_v = nullptr;
    QCheckBox* auto_frame = nullptr;       // every evaluation places the largest frame around the faces
    QCheckBox* auto_orientation = nullptr; // the frame's orientation follows each photo's
    QToolButton* crop_all = nullptr;       // frames and crops every photo not yet cropped
    QToolButton* fit_all = nullptr;        // fits every photo not yet processed, whole on white
    QToolButton* add_photos = nullptr;     // the file dialog for photos (Ctrl+O)
    QToolButton* SpeedButton1 = nullptr;

    QGroupBox* GroupBox3 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* paper_total = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* free_maket_1 = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* free_maket_2 = nullptr;
    QLabel* StaticText6 = nullptr;
    QLabel* free_maket_3 = nullptr;
    QLabel* order_summary_label = nullptr; // per format: prints and sheets; photos not processed

    QGroupBox* GroupBox2 = nullptr;
    QToolButton* bbb_rotate_r = nullptr;
    QToolButton* bbb_rotate_l = nullptr;
    QToolButton* bbb_rotate180 = nullptr;
    QToolButton* bbb_set_comment = nullptr;
    QToolButton* bbb_delete = nullptr;
    QToolButton* bbb_fit = nullptr; // the whole photo with white borders (F)

    QGroupBox* GroupBox4 = nullptr;
    QCheckBox* if_comment = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* mm_x = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* mm_y = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* font_size_ed = nullptr;
    QToolButton* if_bold = nullptr;
    QToolButton* if_italic = nullptr;
    QToolButton* if_underline = nullptr;
    QLabel* Label5 = nullptr;
    ColorSwatch* color_font = nullptr;
    QLabel* Label6 = nullptr;
    ColorSwatch* color_border = nullptr;
    QCheckBox* if_border = nullptr;
    QSpinBox* mm_border = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* current_only = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label8 = nullptr;

    QMenu* ClearPopupMenu = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    OpenImageDialogState OpenImageDialog;
    QColor ColorDialog1 = Qt::black; // the colour last confirmed in the colour dialog

    // --- state ---
    bool stop_flag = false;
    long double memory_limit = 1400;
    int current_format = 0;     // format code of the current framing, 0 before the first evaluation
    double current_ratio = 0;   // its selection aspect ratio
    std::function<quint64()> memory_probe; // bytes; defaults to the process's resident set
    QString program_folder;                 // where templates/ lies: the executable's folder
    static const QString drop_hint;

    // --- the order: every window shows it ---
    Order& order() const;
    // A photo read at intake joins the order at its end; returns its id.
    quint64 add_photo(const QString& copy, const QString& caption, std::shared_ptr<Photo> photo,
                      const QString& origin = {});
    // The name of the folder the order's first photo came from; empty when not known.
    QString order_folder_name() const;
    // Removes photos as one deletion that Ctrl+Z brings back.
    void remove_photos(const QList<quint64>& ids);
    bool undo_removal();
    // The photos were printed or saved: closing no longer asks for them.
    void photos_output(const QList<quint64>& ids);
    bool has_unsaved_work() const;
    // The operator cropped or turned this photo (the shown one when none is named): Ctrl+Z
    // undoes whichever of this and the last deletion came later.
    void photo_edited(PhotoPage* page = nullptr);

    // --- photo set access ---
    int page_count() const;
    PhotoPage* page(int index) const;
    PhotoPage* current_page() const;     // nullptr when the set is empty
    int current_index() const;           // -1 when the set is empty
    ImageView* current_view() const;
    // Makes a page current without the page-change handling.
    void set_current_page(int index);
    QList<int> page_codes() const;
    int processed_count() const; // photos with a format code above 0
    // Removes the page at index with its view; the following page becomes current (the first
    // after the last), without the page-change handling.
    void remove_page(int index);
    QString status_text() const;
    void set_status(const QString& text);

    // --- shell ---
    void FormCreate();
    void FormResize();
    void color_fontMouseUp();
    void color_borderMouseUp();
    void if_borderClick();
    void Label8Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    quint64 check_memory() const;

    // --- intake ---
    // Takes the drop whole (folders give their photos): returns when every file is in or was
    // refused; the window repaints and takes input meanwhile, as photos are added in order.
    void WMDropFiles(const QStringList& paths);
    // The same without waiting: files come in from the event loop (a real drop, "Open with").
    void start_drop(const QStringList& paths);
    bool loading() const; // a drop or a restore is still coming in
    void wait_for_intake();
    void add_new_image_from_file(const QString& newfilename);
    void add_photosClick();        // photos chosen in a file dialog join the order
    // Files handed over by a second start of the program: the window comes up and takes them.
    void files_handed_over(const QStringList& files);
    QString last_photo_folder;     // where that dialog opens

    // --- framing and cropping ---
    void set_selection_aspect_and_res();
    void maket_button_click();
    void h_or_vClick();
    void PageMouseUp(ImageView* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void SPagesChange();
    void do_crop();
    // The whole photo, on white paper of the print's proportions, for the current format and
    // the frame's orientation (F, bbb_fit): processed as by a crop, undone as one.
    void fit_photo();
    int find_next(QTabWidget* pages) const;

    // --- photo commands and keyboard ---
    void bbb_rotate_rClick();
    void bbb_rotate_lClick();
    void bbb_rotate180Click();
    void bbb_set_commentClick();
    void bbb_deleteClick();
    void DEL_ALLClick();
    void DEL_READYClick();
    void delete_photo(int photo_number);
    void FormKeyDown(int key); // key code alone; modifiers do not matter
    void undo_last_edit();     // Ctrl+Z: the current photo's last crop or turn, as if never made
    void change_copies(int by); // + and -: prints ordered of the current photo, 1..99

    // --- statistics ---
    void get_stat();

    // --- composition, stamp, export ---
    void SpeedButton5Click();
    bool no_more_free_memory();
    void resize(ImageView* view, int format_code);
    void print_comment(ImageView* view, const QString& caption);
    // The stamp controls as they are now, for prints made off this thread; none when the
    // stamp is switched off.
    std::optional<StampSettings> stamp_settings() const;
    void SpeedButton7Click(); // export, waiting for it (start_export() for the button)
    void start_export();
    void wait_for_run() const; // the export under way has ended

    // --- sheets ---
    // A new sheet tab: a planned sheet of format layout (its recipe returned, to be filled), or
    // with layout 0 an empty page for a ready sheet (nullptr).
    std::shared_ptr<SheetRecipe> create_new_layout_tab(int layout);
    void add_ready_layout();

    // --- automatic framing ---
    // Faces on the photo of a view, in full-resolution pixels (found on its preview).
    QList<QRect> faces_on(ImageView* view);
    // With the automatic frame on, the faces of these pages (the most urgent first) are found
    // on a worker meanwhile.
    void find_faces_ahead(const QList<int>& pages);
    static void wait_for_faces_ahead(); // tests and benchmarks: a settled worker
    // The automatic frame of a view for a selection ratio.
    QRect auto_frame_for(ImageView* view, double ratio);
    void crop_allClick();
    void fit_allClick();

    // --- order journal: the set and its edits kept on disk after every change ---
    void journal_changed();  // writes the journal once the current event is done
    void write_journal();    // hands the journal to its writer thread
    void flush_journal();    // writes what is pending and waits until it is on the disk
    // Rebuilds the set from the journal of an earlier run whose folder is now this run's.
    // Returns the number of photos restored; photos whose copy cannot be read are named.
    int restore_order(const QString& folder);
    // At start: an order left by a run that did not end normally is offered back (yes/no);
    // declined, its folder goes, only while this program holds it. A journal that cannot be
    // read is reported and the copies it may have listed are kept aside.
    // wait: return once the order is whole (it fills in from the event loop either way).
    void offer_unfinished_order(bool wait = true);
    // Starts bringing back the order of folder, which this program holds; false when nothing
    // of it can come back.
    bool start_restore(const QString& folder);

    // --- the settings controls as one value (stamp, framing): kept with the order ---
    WindowSettings window_settings() const;
    void apply_window_settings(const WindowSettings& settings); // no photo is re-framed by it

    // --- settings kept between runs: the controls, the board's layout, the dialogs' folders ---
    // Reads file and applies what it holds now, then writes to it whenever a setting changes
    // and when the window goes. Until it is called nothing is read or written.
    void keep_settings(const QString& file);
    KeptSettings kept_settings() const;
    void apply_kept_settings(const KeptSettings& kept);
    void save_kept_settings(); // nothing unless keeping

    // --- thumbnails ---
    void create_new_thumb(ImageView* temp_iev, int index, const QString& mname);
    void miniature_update();

    // --- the operator's desk: guidance, position in the set, print resolution ---
    QLabel* guide_label = nullptr;    // how to frame, or the drawn selection's print resolution
    QLabel* position_label = nullptr; // where the operator is, shown with many photos
    static const QString crop_hint;
    void update_guide();
    void update_position();
    // Before a crop: a selection too coarse for its print size marks the page until re-cropped.
    bool poor_print_resolution(const PhotoPage* page) const;

signals:
    void intake_finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<InOrderRun> run_; // the export under way
    struct Intake;
    Intake& intake();
    void enqueue(QList<struct IntakeItem> items);
    void pump_intake();
    void intake_step();
    void finish_intake();
    void show_intake_text(const QString& text);
    void set_info_strip(bool strip);
    quint64 add_source(const QString& path, struct PhotoSource source, const std::optional<JournalPhoto>& entry);
    QList<JournalPhoto> journal_entries_coming() const;
    std::shared_ptr<Intake> intake_;
    void wire_order();
    void order_inserted(int index, quint64 id);
    void order_removed(int index, quint64 id);
    void order_moved(int from, int to, quint64 id);
    void order_changed(quint64 id);
    void retag_thumbs(); // thumbnail tags are the positions of their photos
    Order* order_ = nullptr;
    struct Picture {
        std::shared_ptr<Photo> photo;
        QImage picture; // a plain picture without a photo behind it
    };
    Picture incoming_;             // the pixels of the photo being added
    QHash<quint64, Picture> kept_; // pixels of removed photos, while the removal can be undone
    QHash<quint64, QList<quint64>> edit_stamps_; // order stamps of each photo's crops and turns
    QSet<quint64> unsaved_;        // changed since they were last printed or saved
    bool adopting_ = false;
    bool moving_ = false;
    bool removing_ = false;

    void build_ui();
    void build_desk(); // focus rules, status lines, tooltips, pictures
    QWidget* build_left_panel();
    QWidget* build_right_panel();
    void wire_page_view(ImageView* view);
    bool changing_page_ = false; // programmatic page changes do not run SPagesChange
    bool dropping_ = false;      // a drop is being loaded
    bool journal_pending_ = false;
    std::shared_ptr<class JournalWriter> journal_writer_;
    bool orientation_by_operator_ = false; // an orientation click wins over the automatic one
    bool frame_asked_ = false; // the operator asked for a frame: a cropped photo gets one too
    void ask_for_frame();
    void crop_page(PhotoPage* page);       // the crop itself: pixels, code, mark, thumbnail
    bool fit_page(PhotoPage* page, int code, Orientation orientation); // the same for a fit
    void process_all(bool whole); // crop all (false) or fit all (true) not yet processed
    void refresh_thumb(ImageView* view);
    void watch_window_settings(); // a change of a settings control is written to the journal
    std::unique_ptr<QSettings> kept_file_;
    bool applying_kept_ = false; // applying kept settings writes none back halfway
};

extern Tform_main* form_main;
