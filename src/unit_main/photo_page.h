#pragma once
// One photo of the order as a tab of SPages: it shows the order's caption, format code (tag) and
// mark, and holds the image view with the photo. Its setters are adapters that change the order,
// which then updates the page; a page added to SPages by hand joins the order.
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class ImageView;
class Order;
struct OrderEntry;
class QTabWidget;

class PhotoPage : public QWidget {
    Q_OBJECT
public:
    PhotoPage(QTabWidget* tabs, const QString& caption);

    quint64 id() const { return id_; } // order id, 0 before the page joins the order
    void attach(Order* order, quint64 id);
    // Caption, code and mark as the order has them now.
    void show_entry(const OrderEntry& entry);

    int tag() const { return tag_; }
    void set_tag(int code); // also sets the tab icon
    QString hint() const { return hint_; }
    void set_hint(const QString& hint) { hint_ = hint; }
    QString caption() const { return caption_; }
    void set_caption(const QString& caption); // also the tab text
    ImageView* view() const { return view_; }
    // Cropped at too few pixels for its print size: the tab icon and the thumbnail carry a
    // warning mark until the next crop.
    bool resolution_warning() const { return resolution_warning_; }
    int index() const; // position in the set, -1 when not attached

    // A crop just made on the view: the page takes the format code and the resolution mark,
    // and remembers the old ones for undo.
    void crop_done(int code, bool poor_resolution = false);
    // Undoes the photo's last crop, fit or turn; a crop's or fit's format code goes back with it.
    bool undo_edit();
    // A page rebuilt from the order journal: code and mark as they were, no undo history of
    // codes (undoing the last remaining crop then gives code 0).
    void restore_state(int code, bool poor_resolution);

    // The full-resolution picture as it is now (source, orientation, edits taken at the time
    // of the call), rendered on any thread; null with a Russian reason on failure. A print
    // passes at_least: the picture may then come reduced to no less than that.
    std::function<QImage(QString* error)> full_picture_source(QSize at_least = {}) const;
    // The picture as the screen shows it (the preview with the edits), made on any thread.
    std::function<QImage()> screen_picture_job() const;
    // What a print of format code starts from: the full picture at no less than twice the print
    // size (the print filter then has detail to spare), or, for a photo on white paper, the
    // print itself already, the photo scaled into its place and the paper exactly white.
    std::function<QImage(QString* error)> print_picture_source(int code) const;

signals:
    void changed(); // caption, format code or mark

private:
    void refresh_tab();

    QTabWidget* tabs_;
    ImageView* view_;
    Order* order_ = nullptr;
    quint64 id_ = 0;
    QString caption_;
    QString hint_;
    int tag_ = 0;
    bool resolution_warning_ = false;
    int copies_ = 1;
};
