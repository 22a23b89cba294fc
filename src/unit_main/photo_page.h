#pragma once
// One photo of the set: a tab of SPages carrying the format code (tag), the renumbering
// scratch (hint) and the image view with the photo.
#include <QString>
#include <QWidget>

class ImageView;
class QTabWidget;

class PhotoPage : public QWidget {
    Q_OBJECT
public:
    PhotoPage(QTabWidget* tabs, const QString& caption);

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
    void set_resolution_warning(bool on);
    int index() const; // position in the set, -1 when not attached

private:
    void refresh_tab();

    QTabWidget* tabs_;
    ImageView* view_;
    QString caption_;
    QString hint_;
    int tag_ = 0;
    bool resolution_warning_ = false;
};
