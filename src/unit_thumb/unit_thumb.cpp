/*
 * Builds and runs the thumbnail board: a dialog whose scroll area holds a board widget with one
 * Thumbnail label per photo, each tagged with its photo index and id. thumb_picture makes the
 * pictures, and number labels and frames are painted into each Thumbnail's stored picture. refresh
 * then scales that picture to the chosen size for display. Mouse events on a thumbnail go to the
 * owning window, which keeps the selection, the drag and the menu; the board is either a grid
 * recomputed on every update or free placement set by dragging. Key presses anywhere in the window
 * pass through one event filter, so Space closes it.
 */
#include "unit_thumb.h"

#include "format_pictures.h"
#include "image_view.h"
#include "photo_page.h"
#include "stamp.h"
#include "tab_caption.h"
#include "command_icons.h"
#include "thumb_geometry.h"
#include "unit_main.h"

#include <QAbstractButton>
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the most recently constructed window; the destructor clears it only if it still points
// there.
Tform_thumb* form_thumb = nullptr;

namespace {

const QColor board_colour(192, 192, 192);
constexpr int label_cell_height = 14; // ascent + descent of the number label, pixels
constexpr int label_origin = 4;       // top-left of the label cell
constexpr int frame_pen = 4;

// Null when the thumbnail's top-level window is not a Tform_thumb, and the mouse handlers then
// forward nothing.
Tform_thumb* owner_of(Thumbnail* thumb)
{
    return qobject_cast<Tform_thumb*>(thumb->window());
}

// The number label of photo index p into image: yellow on an opaque black cell at the
// label origin, the black reaching pad pixels further up and left. Returns the cell and the
// font, for what is drawn below it.
QRect draw_number(QImage& image, int p, QFont* used = nullptr, int pad = 0)
{
    QPainter painter(&image);
    const QFont font = stamp_font(label_cell_height, false, false, false, &image);
    painter.setFont(font);
    const QFontMetrics metrics(font, &image);
    const QString text = thumb_label(p);
    // The cell is exactly as wide as the text's advance and one line high, anchored at
    // label_origin; the baseline sits ascent below its top.
    const QRect cell(label_origin, label_origin, metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    // Only the top and left edges grow by pad: with pad 2, a cell at (4,4) is filled from (2,2).
    painter.fillRect(cell.adjusted(-pad, -pad, 0, 0), Qt::black);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(QPoint(label_origin, label_origin + metrics.ascent()), text);
    if (used)
        *used = font;
    return cell;
}

} // namespace

QImage thumb_picture(const QImage& photo)
{
    return thumb_picture(photo, photo.size());
}

// picture may be a reduced preview of an image whose full size is whole; size and placement come
// from whole, so a preview yields the same thumbnail box as the full photo.
QImage thumb_picture(const QImage& picture, QSize whole)
{
    const QSize size = thumb_size(whole);
    // A missing picture still gets a thumbnail-sized gray tile, so the board has something to
    // place.
    if (picture.isNull()) {
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        return blank;
    }
    const QRect place = thumb_picture_rect(whole);
    // Picked down to twice the size first: a smooth scale of a whole preview costs ten times more.
    const QSize twice = place.size() * 2;
    // The fast step runs only when the picture exceeds four times the place in both dimensions.
    // Example: for a 200x150 place, a 4000x3000 picture is cut fast to 400x300 and then smoothed
    // to 200x150, while an 800x600 one is smoothed directly.
    const QImage half_way = picture.width() > 2 * twice.width() && picture.height() > 2 * twice.height()
                                ? picture.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                : picture;
    QImage scaled = half_way.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Every result is RGB32, the same format as the blank and boxed cases.
    if (scaled.format() != QImage::Format_RGB32)
        scaled = std::move(scaled).convertToFormat(QImage::Format_RGB32);
    // When the picture fills the whole thumbnail no box is needed; otherwise it is drawn on white
    // at the place's offset.
    if (place.size() == size)
        return scaled;
    QImage boxed(size, QImage::Format_RGB32);
    boxed.fill(Qt::white);
    QPainter painter(&boxed);
    painter.drawImage(place.topLeft(), scaled);
    return boxed;
}

// --- Thumbnail ---

Thumbnail::Thumbnail(QWidget* parent) : QLabel(parent)
{
    setScaledContents(false);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
}

void Thumbnail::set_picture(QImage image)
{
    // picture keeps full thumbnail resolution; labels and frames are drawn into it, and refresh
    // derives the shown pixmap from it.
    picture = std::move(image);
    refresh();
}

void Thumbnail::refresh()
{
    // The shown size depends on the scale; when it equals the picture's own size, the picture is
    // shown unscaled.
    const QSize shown = thumb_shown_size(picture.size(), scale);
    if (shown == picture.size()) {
        setPixmap(QPixmap::fromImage(picture));
    } else {
        // Other sizes show the picture's smooth scale; a number made smaller would be hard to
        // read, so it is drawn again at its own size.
        QImage scaled = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The black reaches over the scaled-down label, which starts nearer the corner.
        if (shown.width() < picture.width() && !picture.isNull())
            draw_number(scaled, tag, nullptr, label_origin / 2);
        setPixmap(QPixmap::fromImage(scaled));
    }
    // The label is resized to match because scaled contents are off and the board layout reads
    // widget sizes.
    resize(shown);
}

void Thumbnail::mousePressEvent(QMouseEvent* e)
{
    // The position is in the thumbnail's own coordinates, so drags are measured against a grab
    // point inside it.
    if (auto* form = owner_of(this))
        form->AllImageMouseDown(this, e->button(), e->position().toPoint());
    e->accept();
}

void Thumbnail::mouseMoveEvent(QMouseEvent* e)
{
    if (auto* form = owner_of(this))
        form->AllImageMouseMove(this, e->position().toPoint());
    e->accept();
}

void Thumbnail::mouseReleaseEvent(QMouseEvent* e)
{
    if (auto* form = owner_of(this))
        form->AllImageMouseUp(this);
    e->accept();
}

void Thumbnail::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first press of the double click has already selected the thumbnail.
    if (e->button() == Qt::LeftButton)
        if (auto* form = owner_of(this))
            form->menu_dbl_click(this);
    e->accept();
}

void Thumbnail::contextMenuEvent(QContextMenuEvent* e)
{
    auto* form = owner_of(this);
    // Only the window's own menu opens, and only when this thumbnail's popup_menu points to it.
    if (popup_menu && form && popup_menu == form->pmenu)
        form->open_menu(this, e->globalPos());
    e->accept();
}

int thumb_index(QWidget* t)
{
    // Anything that is not a Thumbnail, null included, gives -1.
    auto* th = qobject_cast<Thumbnail*>(t);
    return th ? th->tag : -1;
}

// --- the window ---

Tform_thumb::Tform_thumb(QWidget* parent) : QDialog(parent)
{
    // Whichever window was constructed last becomes the global one.
    form_thumb = this;
    setObjectName(QStringLiteral("form_thumb"));
    setWindowTitle(QStringLiteral("Окно миниатюр"));
    resize(728, 562);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SBOX = new QScrollArea(this);
    SBOX->setObjectName(QStringLiteral("SBOX"));
    // Flat bevel, 4 pixels.
    SBOX->setFrameStyle(QFrame::Box | QFrame::Plain);
    SBOX->setLineWidth(4);
    QPalette frame_palette = SBOX->palette();
    frame_palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    frame_palette.setColor(QPalette::Window, board_colour);
    SBOX->setPalette(frame_palette);
    // The board's size is set by update_board, not by the scroll area.
    SBOX->setWidgetResizable(false);
    SBOX->viewport()->setAutoFillBackground(true);
    SBOX->viewport()->setPalette(frame_palette);

    board = new QWidget;
    board->setObjectName(QStringLiteral("board"));
    QPalette board_palette = board->palette();
    board_palette.setColor(QPalette::Window, board_colour);
    board->setPalette(board_palette);
    board->setAutoFillBackground(true);
    SBOX->setWidget(board);
    // The hint is a child of the viewport, not the board, so it stays in view whatever the scroll;
    // update_board places it.
    empty_hint = new QLabel(QStringLiteral("Фотографий пока нет.\nПеретащите файлы фотографий мышью из папки "
                                           "на главное окно программы — здесь появятся их миниатюры."),
                            SBOX->viewport());
    empty_hint->setObjectName(QStringLiteral("empty_hint"));
    empty_hint->setAlignment(Qt::AlignCenter);
    empty_hint->setWordWrap(true);
    QFont hint_font = empty_hint->font();
    hint_font.setPixelSize(16);
    empty_hint->setFont(hint_font);
    // The filter catches viewport resizes to re-lay the board and the hint.
    SBOX->viewport()->installEventFilter(this);
    layout->addWidget(SBOX, 1);

    bottom_toolbar = new QWidget(this);
    bottom_toolbar->setObjectName(QStringLiteral("bottom_toolbar"));
    bottom_toolbar->setFixedHeight(41);
    auto* bar = new QHBoxLayout(bottom_toolbar);
    bar->setContentsMargins(4, 4, 4, 4);
    arrange_button = new QToolButton(bottom_toolbar);
    arrange_button->setObjectName(QStringLiteral("arrange_button"));
    arrange_button->setText(QStringLiteral("Разложить по порядку"));
    arrange_button->setIcon(command_icon(Command::Arrange));
    arrange_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    arrange_button->setFixedHeight(33);
    arrange_button->setToolTip(QStringLiteral("Разложить миниатюры рядами в порядке номеров (01, 02, 03...), "
                                              "чтобы быстро найти нужное фото"));
    connect(arrange_button, &QToolButton::clicked, this, [this] { arrange_in_grid(); });
    bar->addWidget(arrange_button);
    bar->addSpacing(16);
    auto* size_label = new QLabel(QStringLiteral("Миниатюры:"), bottom_toolbar);
    bar->addWidget(size_label);
    size_group = new QButtonGroup(this);
    size_group->setExclusive(true);
    const auto size_button = [&](QToolButton*& button, const char* name, const QString& text, ThumbScale scale) {
        button = new QToolButton(bottom_toolbar);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setCheckable(true);
        button->setFixedHeight(33);
        button->setToolTip(QStringLiteral("Размер миниатюр на доске"));
        // Button ids are ThumbScale values, so idClicked can cast back and set_thumb_scale can
        // look up the button.
        size_group->addButton(button, int(scale));
        bar->addWidget(button);
    };
    size_button(size_small, "size_small", QStringLiteral("Мелкие"), ThumbScale::Small);
    size_button(size_medium, "size_medium", QStringLiteral("Средние"), ThumbScale::Medium);
    size_button(size_large, "size_large", QStringLiteral("Крупные"), ThumbScale::Large);
    // setChecked does not emit clicked, so no scale change runs during construction.
    size_medium->setChecked(true);
    connect(size_group, &QButtonGroup::idClicked, this, [this](int id) { set_thumb_scale(ThumbScale(id)); });
    bar->addStretch(1);
    SpeedButton1 = new QToolButton(bottom_toolbar);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Закрыть"));
    SpeedButton1->setFixedSize(84, 33);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setToolTip(QStringLiteral("Закрыть окно миниатюр (Клавиша \"Пробел\")"));
    for (QToolButton* b : {arrange_button, size_small, size_medium, size_large, SpeedButton1})
        b->setFocusPolicy(Qt::NoFocus); // Space belongs to the window, never to a button
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    bar->addWidget(SpeedButton1);
    layout->addWidget(bottom_toolbar);

    pmenu = new QMenu(this);
    pmenu->setObjectName(QStringLiteral("pmenu"));
    N1 = pmenu->addAction(QStringLiteral("Перейти"));
    N1->setObjectName(QStringLiteral("N1"));
    QFont default_item = pmenu->font();
    default_item.setBold(true);
    N1->setFont(default_item);
    // The default action is shown bold and marked as the menu's default item.
    pmenu->setDefaultAction(N1);
    N3 = pmenu->addMenu(QStringLiteral("Номер"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = pmenu->addSeparator();
    N4->setObjectName(QStringLiteral("N4"));
    N2 = pmenu->addAction(QStringLiteral("Удалить"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });

    // This runs after every child exists, so toolbar keys pass through eventFilter; thumbnails
    // created later are watched in add_thumb.
    watch_keys(this);
}

Tform_thumb::~Tform_thumb()
{
    if (form_thumb == this)
        form_thumb = nullptr;
}

void Tform_thumb::watch_keys(QWidget* widget)
{
    widget->installEventFilter(this);
    // findChildren is recursive, so nested widgets are covered; installing the same filter again
    // does not install it twice.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

QList<Thumbnail*> Tform_thumb::thumbs() const
{
    QList<Thumbnail*> list;
    // Only direct children of the board that are Thumbnails are returned, in child order; the hint
    // lives on the viewport and is never counted.
    for (QObject* child : board->children())
        if (auto* t = qobject_cast<Thumbnail*>(child))
            list << t;
    return list;
}

Thumbnail* Tform_thumb::thumb_for(int photo_index) const
{
    // This is a linear search by tag, and the first match wins.
    for (Thumbnail* t : thumbs())
        if (t->tag == photo_index)
            return t;
    return nullptr;
}

Thumbnail* Tform_thumb::thumb_of_photo(quint64 id) const
{
    // This is a linear search by the id copied from the order when the thumbnail was created.
    for (Thumbnail* t : thumbs())
        if (t->photo_id == id)
            return t;
    return nullptr;
}

Thumbnail* Tform_thumb::add_thumb(const QImage& scaled, int index)
{
    auto* thumb = new Thumbnail(board);
    // Names may repeat after deletions; nothing looks a thumbnail up by name.
    thumb->setObjectName(QStringLiteral("img_") + QString::number(index));
    thumb->tag = index;
    // photo_id keeps its default when there is no main window or the index lies outside the order.
    if (form_main && index >= 0 && index < form_main->order().size())
        thumb->photo_id = form_main->order().at(index).id;
    thumb->scale = thumb_scale_;
    thumb->set_picture(scaled);
    // Thumbnails cascade: index 3 starts at (30,30). In grid mode, update_board replaces this
    // position at once.
    thumb->move(index * 10, index * 10);
    thumb->show();
    // New thumbnails need the filter too, so Space still closes the window when one of them
    // receives the key.
    watch_keys(thumb);
    update_board();
    return thumb;
}

void Tform_thumb::remove_thumb(Thumbnail* thumb)
{
    if (!thumb || thumb->parent() != board)
        return;
    const int removed = thumb->tag;
    // Deleting removes it from the board's children at once, so the count below excludes it.
    delete thumb;
    // The selection follows its photo down, or moves to the photo that takes the removed
    // one's place, so it always names a thumbnail that exists (the first once none is left).
    const int remaining = int(thumbs().size());
    // Example with thumbnails 0 to 4 and selection 3: removing 1 moves the selection to 2.
    // Removing 3 from 0 to 3 leaves three thumbnails, so the selection is bounded to 2.
    if (selected_index > removed)
        --selected_index;
    selected_index = qBound(0, selected_index, qMax(0, remaining - 1));
    update_board();
}

void Tform_thumb::update_board()
{
    // Grid positions are recomputed on every update, so in grid mode a resize or a new thumbnail
    // reflows the board.
    if (board_layout_ == BoardLayout::Grid)
        place_in_grid();
    QSize extent(0, 0);
    const QList<Thumbnail*> all = thumbs();
    for (Thumbnail* t : all)
        extent = extent.expandedTo(QSize(t->x() + t->width(), t->y() + t->height()));
    // The board at least fills the viewport so its colour covers it; a larger extent makes the
    // area scroll.
    board->resize(extent.expandedTo(SBOX->viewport()->size()));
    empty_hint->setGeometry(SBOX->viewport()->rect().adjusted(20, 20, -20, -20));
    empty_hint->setVisible(all.isEmpty());
    // The hint is raised above the board, which is also a viewport child.
    empty_hint->raise();
}

void Tform_thumb::arrange_in_grid()
{
    // Switching the mode re-lays the board before the stacking order is set.
    set_board_layout(BoardLayout::Grid);
    // Later numbers on top, as in the cascade, should the operator drag one over another.
    QList<Thumbnail*> ordered = thumbs();
    std::stable_sort(ordered.begin(), ordered.end(), [](Thumbnail* a, Thumbnail* b) { return a->tag < b->tag; });
    for (Thumbnail* t : ordered)
        t->raise();
    if (Thumbnail* selected = thumb_for(selected_index))
        SBOX->ensureWidgetVisible(selected);
}

void Tform_thumb::set_board_layout(BoardLayout layout)
{
    // update_board runs even without a change, so passing the current layout reflows the grid;
    // only a real change emits layout_changed.
    const bool changed = layout != board_layout_;
    board_layout_ = layout;
    update_board();
    if (changed)
        emit layout_changed();
}

void Tform_thumb::set_thumb_scale(ThumbScale scale)
{
    // The button is checked even when the scale is unchanged, keeping the toolbar in step with
    // calls made from code.
    if (QAbstractButton* b = size_group->button(int(scale)))
        b->setChecked(true);
    if (scale == thumb_scale_)
        return;
    thumb_scale_ = scale;
    // Each thumbnail holds its own copy of the scale, so every one is updated and refreshed before
    // the board is re-laid.
    for (Thumbnail* t : thumbs()) {
        t->scale = scale;
        t->refresh();
    }
    update_board();
    if (Thumbnail* selected = thumb_for(selected_index))
        SBOX->ensureWidgetVisible(selected);
    emit layout_changed();
}

void Tform_thumb::place_in_grid()
{
    QList<Thumbnail*> ordered = thumbs();
    std::stable_sort(ordered.begin(), ordered.end(), [](Thumbnail* a, Thumbnail* b) { return a->tag < b->tag; });
    QList<QSize> sizes;
    sizes.reserve(ordered.size());
    for (Thumbnail* t : ordered)
        sizes << t->size();
    // thumb_grid receives the sizes in tag order with the viewport width and returns one position
    // per size, in the same order.
    const QList<QPoint> at = thumb_grid(sizes, SBOX->viewport()->width());
    for (qsizetype i = 0; i < ordered.size(); ++i)
        ordered[i]->move(at[i]);
}

void Tform_thumb::miniature_draw_labels(Thumbnail* thumb)
{
    if (!thumb || thumb->picture.isNull())
        return;
    // f is the page's tag, used as an icon index from 1 to 4; with no page, f stays 0, there is no
    // warning and copies stays 1.
    const int p = thumb->tag;
    int f = 0;
    bool warned = false;
    int copies = 1;
    if (form_main)
        if (PhotoPage* page = form_main->page(p)) {
            f = page->tag();
            warned = page->resolution_warning();
            if (const OrderEntry* e = form_main->order().find(page->id()))
                copies = e->copies;
        }

    QFont font;
    // The number is painted permanently into the stored picture; the font comes back so the copies
    // label uses the same face.
    const QRect cell = draw_number(thumb->picture, p, &font);
    QPainter painter(&thumb->picture);
    painter.setFont(font);
    const QFontMetrics metrics(font, &thumb->picture);

    const QList<QPixmap>& icons = image_list();
    // The icon sits near the bottom-right corner, 17 pixels from the right and 23 from the bottom;
    // other tags or a short icon list draw nothing.
    if (f >= 1 && f <= 4 && f < icons.size())
        painter.drawPixmap(thumb->picture.width() - 17, thumb->picture.height() - 23, icons[f]);
    if (warned)
        paint_warning_mark(painter, QRectF(thumb->picture.width() - 20, 4, 16, 16));
    if (copies > 1) {
        // The prints ordered, beside the number, in the same face.
        const QString many = copies_label(copies);
        // The box is 3 pixels below the number cell and sized to the text.
        const QRect box(label_origin, cell.bottom() + 3, metrics.horizontalAdvance(many),
                        metrics.ascent() + metrics.descent());
        painter.fillRect(box, Qt::black);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QPoint(box.left(), box.top() + metrics.ascent()), many);
    }
    painter.end();
    // Drawing went into picture, so refresh is needed for the shown pixmap to reflect it.
    thumb->refresh();
}

void Tform_thumb::draw_frame()
{
    // Frames are painted over the stored picture each time, so a thumbnail that loses the
    // selection turns black by being drawn over in black.
    for (Thumbnail* t : thumbs()) {
        if (t->picture.isNull())
            continue;
        const int w = t->picture.width(), h = t->picture.height();
        QPainter painter(&t->picture);
        QPen pen(t->tag == selected_index ? QColor(255, 0, 0) : QColor(0, 0, 0));
        pen.setWidth(frame_pen);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        // w and h lie one past the last pixel, and the 4-pixel pen is centred on the path, so
        // about 2 pixels of frame fall inside each edge.
        const QPoint line[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
        painter.drawPolyline(line, 5);
        painter.end();
        t->refresh();
    }
}

void Tform_thumb::AllImageMouseDown(Thumbnail* thumb, Qt::MouseButton button, QPoint pos)
{
    if (button == Qt::LeftButton) {
        // Only the left button starts a drag; the grab point is in thumbnail coordinates.
        drag_flag = true;
        grab_point = pos;
    } else {
        drag_flag = false;
    }
    // The pressed thumbnail comes to the top, then the selection moves and every frame is redrawn.
    thumb->raise();
    selected_index = thumb->tag;
    draw_frame();
}

void Tform_thumb::AllImageMouseMove(Thumbnail* thumb, QPoint pos)
{
    // pos stays in thumbnail coordinates while the widget moves, so the offset from the grab point
    // is the movement since the last event: grab (10,10), then a move at (13,12), shifts it by
    // (3,2).
    if (!drag_flag || pos == grab_point)
        return;
    // A thumbnail put somewhere by hand stays there: the board is no longer a grid.
    if (board_layout_ == BoardLayout::Grid)
        set_board_layout(BoardLayout::Free);
    thumb->move(thumb->pos() + (pos - grab_point));
    update_board();
}

void Tform_thumb::AllImageMouseUp(Thumbnail*)
{
    drag_flag = false;
}

void Tform_thumb::FormActivate()
{
    // Activation ends any drag whose release went elsewhere and redraws the frames for the current
    // selection.
    drag_flag = false;
    draw_frame();
}

void Tform_thumb::FormKeyDown(int key)
{
    // 32 is the value of Qt::Key_Space.
    if (key == 32)
        close();
}

void Tform_thumb::SpeedButton1Click()
{
    close();
}

void Tform_thumb::pmenuPopup(Thumbnail* thumb)
{
    if (!thumb)
        return;
    // The menu actions read menu_index, not the thumbnail, so it must be set before the menu
    // shows.
    menu_index = thumb->tag;
    N3->clear();
    const int n = thumbs().size();
    // There is one entry per thumbnail, numbered from 1; flip_number parses the text back.
    for (int k = 1; k <= n; ++k) {
        QAction* item = N3->addAction(QString::number(k));
        // Each rebuild clears N3, which deletes the old actions along with their connections.
        connect(item, &QAction::triggered, this, [this, item] { flip_number(item); });
    }
}

void Tform_thumb::open_menu(Thumbnail* thumb, QPoint global_pos)
{
    pmenuPopup(thumb);
    // Non-blocking: the chosen item runs from the event loop.
    pmenu->popup(global_pos);
}

void Tform_thumb::N1Click()
{
    // The window closes first, then the main window shows that page, fitted.
    close();
    if (!form_main || menu_index < 0 || menu_index >= form_main->page_count())
        return;
    form_main->set_current_page(menu_index);
    if (ImageView* view = form_main->current_view())
        view->Fit();
}

void Tform_thumb::N2Click()
{
    // Only a valid page index reaches delete_photo.
    if (!form_main || menu_index < 0 || menu_index >= form_main->page_count())
        return;
    form_main->delete_photo(menu_index);
}

void Tform_thumb::menu_dbl_click(Thumbnail* thumb)
{
    close();
    drag_flag = false;
    if (!thumb || !form_main || thumb->tag < 0 || thumb->tag >= form_main->page_count())
        return;
    form_main->set_current_page(thumb->tag);
    form_main->set_selection_aspect_and_res();
}

void Tform_thumb::flip_number(QAction* item)
{
    if (!item || !form_main)
        return;
    bool ok = false;
    // Any '&' in the item text is removed before parsing, so the item "3" gives the target
    // position 2.
    const int k = item->text().remove(QLatin1Char('&')).toInt(&ok);
    const int count = form_main->page_count();
    const int m = k - 1;
    // Unparsed text, a target past the page count, or a menu_index that no longer names a page all
    // stop here.
    if (!ok || m < 0 || m >= count || menu_index < 0 || menu_index >= count)
        return;
    // Each page's hint keeps the position it had before the move.
    for (int i = 0; i < count; ++i)
        form_main->page(i)->set_hint(QString::number(i));
    // The order moves the photo; its tab and every thumbnail's number follow.
    form_main->order().move(form_main->order().at(menu_index).id, m);
    // The pages control repaints at once so its tabs show the new order.
    form_main->SPages->repaint();
}

void Tform_thumb::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The layout on opening depends on the current mode and the thumbnail count; set_board_layout
    // also re-lays the board.
    set_board_layout(board_layout_on_opening(board_layout_, int(thumbs().size())));
    if (board_layout_ == BoardLayout::Grid)
        if (Thumbnail* selected = thumb_for(selected_index))
            SBOX->ensureWidgetVisible(selected);
    FormActivate();
}

void Tform_thumb::keyPressEvent(QKeyEvent* e)
{
    QDialog::keyPressEvent(e);
}

bool Tform_thumb::event(QEvent* e)
{
    // Every activation, not only showing, resets the drag and redraws the frames.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

bool Tform_thumb::eventFilter(QObject* watched, QEvent* e)
{
    // Viewport resizes reflow the grid and resize the board and the hint.
    if (watched == SBOX->viewport() && e->type() == QEvent::Resize)
        update_board();
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Each key once, at its first receiver in this window, before the control sees it;
        // Space is taken wherever it arrives first, so no control turns it into a click.
        const bool first = w == focus || (w == this && (!focus || focus->window() != this));
        if ((first || key == Qt::Key_Space) && w->window() == this) {
            FormKeyDown(key);
            // Space is consumed so it never reaches a control; other keys continue to normal
            // handling.
            if (key == Qt::Key_Space)
                return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
