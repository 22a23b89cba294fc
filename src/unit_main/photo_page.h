#pragma once
// One photo of the set: a tab of SPages carrying the format code (tag), the renumbering
// scratch (hint) and the image view with the photo.
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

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
    int index() const; // position in the set, -1 when not attached
    // The photo's full-resolution picture for composition and export, callable on any thread
    // (no widget is touched): a null picture and a Russian reason in *error on failure.
    std::function<QImage(QString* error)> full_picture_source() const;

private:
    void refresh_tab();

    QTabWidget* tabs_;
    ImageView* view_;
    QString caption_;
    QString hint_;
    int tag_ = 0;
};
