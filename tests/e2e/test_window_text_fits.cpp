// Every window a person meets reads whole and in Spanish, with the font it actually uses: the
// module's main window, lookup, query editor and progress window (running, stopping, details
// hidden, finished), the host's connection and password dialogs, and Qt's own save dialog,
// message box, calendar and edit menu. A caption or value that its control cuts, a text over a
// neighbour or an English text fails. Registered twice: at scale 1 and with QT_SCALE_FACTOR=2.
#include "ConnectionDialog.h"
#include "DesktopReview.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestEnv.h"
#include "vcl/Dialogs.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "veltra/FrmFormaProcesos.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Words of the English texts Qt shows until its Spanish translation is loaded (buttons, the save
// dialog, the calendar, the edit menu); none is a Spanish word.
const QSet<QString>& EnglishWords() {
    // The set is built once, on first use. Entries are lower case because the callers lower-case
    // each word before the lookup; an entry with a capital would never match.
    static const QSet<QString> words = {
        "ok",       "cancel",   "open",     "save",      "file",      "files",    "name",
        "type",     "size",     "date",     "modified",  "look",      "yes",      "close",
        "apply",    "undo",     "redo",     "cut",       "copy",      "paste",    "delete",
        "select",   "all",      "today",    "back",      "forward",   "folder",   "new",
        "detail",   "details",  "view",     "list",      "directory", "replace",  "exists",
        "already",  "want",     "you",      "the",       "of",        "to",       "and",
        "warning",  "question", "help",     "abort",     "retry",     "ignore",   "discard",
        "reset",    "restore",  "defaults", "show",      "hidden",    "print",    "find",
        "search",   "clear",    "previous", "next",      "first",     "last",     "page",
        "month",    "year",     "week",     "january",   "february",  "march",    "april",
        "june",     "july",     "august",   "september", "october",   "november", "december",
        "sunday",   "monday",   "tuesday",  "wednesday", "thursday",  "friday",   "saturday",
        "computer", "recent",   "parent",   "create",    "rename",    "unknown",  "by",
        "example",  "in"};
    return words;
}

// The lookup's "Query     " is its own caption, not English to translate.
const QSet<QString>& OwnCaptions() {
    static const QSet<QString> words = {"query"};
    return words;
}

// Gives a caption as it is painted, without its mnemonic markers: a lone & is dropped and &&
// becomes one &. "&Abrir" gives "Abrir" and "A && B" gives "A & B"; measured raw, both would come
// out too wide.
QString Plain(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // The bound test comes first so that a caption ending in & does not read past its end;
            // that last & is dropped as a lone one. The extra ++i steps over the second & of a
            // pair, which would otherwise be treated as a marker of its own.
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                text += u'&', ++i;
            continue;
        }
        text += caption[i];
    }
    return text;
}

// One window's texts, measured with the fonts its widgets use.
class TextCheck {
public:
    // One object serves one Run(): m_problems and m_areas only grow, so a second pass over the
    // same window would report everything twice and find each text on top of itself.
    explicit TextCheck(QWidget* window) : m_window(window) {}

    // Works in two passes. The window and its visible descendants are measured first, each check
    // adding its complaints to m_problems and the place of its text to m_areas. Only when all the
    // places are known is each pair compared once for overlap.
    QStringList Run() {
        CheckWidget(m_window);
        Walk(m_window);
        for (qsizetype i = 0; i < m_areas.size(); ++i)
            for (qsizetype j = i + 1; j < m_areas.size(); ++j) {
                const Area& a = m_areas[i];
                const Area& b = m_areas[j];
                // A widget and something inside it share pixels by design, so only texts in
                // separate branches of the tree can collide.
                if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                    continue;
                if (a.rect.intersects(b.rect))
                    m_problems << QStringLiteral("%1 («%2») se monta sobre %3 («%4»)")
                                      .arg(Where(a.widget), a.text, Where(b.widget), b.text);
            }
        return m_problems;
    }

private:
    struct Area {
        QWidget* widget;
        QRect rect; // in the window, clipped by the ancestors
        QString text;
    };

    // Builds the name used in the messages, from the window down, such as "FrmConexion/LblNota".
    // Unnamed widgets and Qt's internal qt_ ones are left out of the path; if nothing remains, the
    // class name stands in. ConnectionAndPasswordDialogs matches on this form, so a change here
    // must be made there too.
    QString Where(const QWidget* w) const {
        QStringList path;
        for (const QWidget* p = w; p && p != m_window; p = p->parentWidget())
            if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"))
                path.prepend(p->objectName());
        if (path.isEmpty())
            path << QString::fromLatin1(w->metaObject()->className());
        return m_window->objectName() + u'/' + path.join(u'/');
    }

    void Problem(const QWidget* w, const QString& what) {
        m_problems << Where(w) + QStringLiteral(": ") + what;
    }

    // Looks up each run of plain letters, in lower case, and reports a text at most once however
    // many English words it has. An accented letter ends a run, so "Opción" is looked up as "opci"
    // and "n"; a word added to EnglishWords must not equal such a fragment of a Spanish caption.
    void Spanish(const QWidget* w, const QString& text) {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured().toLower();
            if (EnglishWords().contains(found) && !OwnCaptions().contains(found)) {
                Problem(w, QStringLiteral("texto en inglés «%1»").arg(text));
                return;
            }
        }
    }

    // The part of local (in w) that shows: inside w's ancestors up to the window.
    QRect Shown(const QWidget* w, const QRect& local) const {
        // Everything is brought to the window's coordinates, then cut by each ancestor in turn,
        // since any of them can clip the text and not just the nearest. A text 30 wide that starts
        // at 90 in a panel 100 wide keeps 10.
        QRect r(w->mapTo(m_window, local.topLeft()), local.size());
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            r &= QRect(p->mapTo(m_window, QPoint(0, 0)), p->size());
            if (p == m_window)
                break;
        }
        return r;
    }

    // A text's place; cut by an ancestor it does not show whole (one pixel row spared).
    void Occupy(QWidget* w, const QRect& local, const QString& text) {
        // Compares the visible part with the full one, then records only the visible part. A text
        // that is wholly outside its container is reported as cut but leaves no area, so it cannot
        // also be reported as lying over a neighbour it never touches on screen.
        const QRect shown = Shown(w, local);
        if (shown.width() < local.width() || shown.height() < local.height() - 1)
            Problem(
                w,
                QStringLiteral("«%1» queda cortado por el borde de lo que lo contiene").arg(text));
        if (!shown.isEmpty())
            m_areas.append({w, shown, text});
    }

    // Goes through the tree depth first. Child windows are skipped because they are separate
    // windows with their own check, and a hidden widget takes its whole subtree with it, which is
    // how the progress window is measured with its details closed.
    void Walk(QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || w->isHidden())
                continue;
            CheckWidget(w);
            // Composite controls are measured as a whole.
            if (!qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QComboBox*>(w) &&
                !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QAbstractButton*>(w))
                Walk(w);
        }
    }

    // The first matching kind decides, and the first five return at once. A widget of no known
    // kind adds nothing itself, but Walk still goes into its children, so plain panels need no
    // case here. A new control that paints its own text does need one.
    void CheckWidget(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w))
            return CheckLabel(l);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return CheckEdit(e);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return CheckButton(b);
        if (auto* c = qobject_cast<QComboBox*>(w))
            return CheckCombo(c);
        if (auto* t = qobject_cast<QTableView*>(w))
            return CheckTable(t);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            CheckGroup(g);
        if (auto* gauge = dynamic_cast<vcl::TGauge*>(w))
            CheckGauge(gauge);
    }

    void CheckLabel(QLabel* l) {
        auto* own = qobject_cast<vcl::TLabel*>(l);
        // Rich text is passed over below because its tags would be measured as if they were
        // letters.
        const QString text = own ? own->Caption() : l->text();
        if (text.isEmpty() || l->textFormat() == Qt::RichText)
            return;
        Spanish(l, text);
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect();
        QRect need;
        // A wrapped label is laid out in its real width with practically unlimited height, so the
        // overflow shows up as height. An unwrapped one gets unlimited room both ways, so its
        // natural width is what is compared. The floor of 1 keeps the rectangle valid when the
        // label has no width.
        if (l->wordWrap())
            need = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 1 << 20),
                                   Qt::TextWordWrap, text);
        else {
            // Lines of the font's height: the leading below the last one is no ink.
            need = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text);
            // One full font height plus one line spacing for each line break: with a height of 13
            // and a spacing of 14, two lines need 13 + 14 = 27, not 28.
            need.setHeight(fm.height() + int(text.count(u'\n')) * fm.lineSpacing());
        }
        if (need.width() > room.width() || need.height() > room.height() + 1)
            Problem(l, QStringLiteral("«%1» necesita %2×%3 y tiene %4×%5")
                           .arg(text)
                           .arg(need.width())
                           .arg(need.height())
                           .arg(room.width())
                           .arg(room.height()));
        // The place is that of the text, not of the label, so a wide label with a short caption
        // does not collide with what stands in its empty part. It is held to the room because an
        // oversized text has already been reported above. Centred, a text 40 wide in a room of 100
        // starts at 30.
        QRect place(room.topLeft(), QSize(std::min(need.width(), room.width()),
                                          std::min(need.height(), room.height())));
        if (l->alignment() & Qt::AlignRight)
            place.moveRight(room.right());
        else if (l->alignment() & Qt::AlignHCenter)
            place.moveLeft(room.left() + (room.width() - place.width()) / 2);
        Occupy(l, place, text);
    }

    void CheckEdit(QLineEdit* e) {
        QStyleOptionFrame option;
        option.initFrom(e);
        // initFrom fills only the general fields of the option. The frame's width must be set by
        // hand or the style would work out the contents rectangle without it and give the text too
        // much room.
        option.lineWidth =
            e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
        room = room.marginsRemoved(e->textMargins());
        // With contents 80 wide, no text margins and a cursor of 1, the text has 80 - 4 - 1 = 75
        // pixels.
        room.adjust(2, 0, -2, 0); // the edit's own margin each side of the text
        // and the cursor after it: a text that leaves it no room scrolls its first digit away.
        room.setWidth(room.width() -
                      e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e));
        const QFontMetrics fm(e->font());
        const bool shown = e->echoMode() == QLineEdit::Normal;
        // In any echo mode but Normal the real text is not what is painted, so its width is not
        // measured; the placeholder is shown as it is and is measured in every mode.
        for (const QString& text : {shown ? e->text() : QString(), e->placeholderText()}) {
            if (text.isEmpty())
                continue;
            if (fm.horizontalAdvance(text) > room.width())
                Problem(e, QStringLiteral("«%1» necesita %2 de ancho y tiene %3")
                               .arg(text)
                               .arg(fm.horizontalAdvance(text))
                               .arg(room.width()));
        }
        // Only the placeholder is checked for language. The text of an edit is data, such as a
        // server or user name, which may hold English words.
        Spanish(e, e->placeholderText());
        Occupy(e, room, e->text());
    }

    // Radio buttons and check boxes are measured as indicator, gap and text, and other buttons as
    // text plus icon. The first kind also has to stay clear of the frame of a group that holds it.
    void CheckButton(QAbstractButton* b) {
        const QString text = Plain(b->text()).trimmed();
        const QFontMetrics fm(b->font());
        const int textWidth = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
        Spanish(b, text);
        QStyle* style = b->style();
        if (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)) {
            const bool radio = qobject_cast<QRadioButton*>(b);
            const int indicator = style->pixelMetric(
                radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, b);
            const int indicatorHeight = style->pixelMetric(
                radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr,
                b);
            const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                         : QStyle::PM_CheckBoxLabelSpacing,
                                                   nullptr, b);
            // For example, an indicator of 13, a spacing of 6 and a text of 50 need 69 pixels. The
            // height must hold the taller of the indicator and the font.
            const int need = indicator + spacing + textWidth;
            const int needHeight = std::max(indicatorHeight, fm.height());
            if (need > b->width() || needHeight > b->height())
                Problem(b, QStringLiteral("«%1» necesita %2×%3 y tiene %4×%5")
                               .arg(text)
                               .arg(need)
                               .arg(needHeight)
                               .arg(b->width())
                               .arg(b->height()));
            // Inside its group's frame as the style lays it out, not on the frame's line.
            if (auto* group = qobject_cast<QGroupBox*>(b->parentWidget())) {
                const QRect inside = group->contentsRect();
                // The indicator is centred vertically in the button, and b->y() is already in the
                // group's coordinates because the group is its parent. With contents ending at row
                // 60, an indicator 13 high may start at 49 (49 + 13 = 62) but not at 50: it may
                // pass the last row by one pixel, no more.
                const int indicatorTop = b->y() + (b->height() - indicatorHeight) / 2;
                if (indicatorTop < inside.top() ||
                    indicatorTop + indicatorHeight > inside.bottom() + 2)
                    Problem(b, QStringLiteral("«%1» está sobre el borde del grupo").arg(text));
            }
            // Only the used width is taken, so a radio button drawn much wider than its caption
            // may reach under the next one without counting as an overlap.
            Occupy(b, QRect(0, 0, std::min(need, b->width()), b->height()), text);
            return;
        }
        // A button with an icon alone has nothing to read: it is neither measured nor recorded as
        // an area.
        if (text.isEmpty())
            return;
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // An icon 16 wide adds 16 + 4 for the gap, and 4 more go to the edges of the button: a
        // text of 50 then needs 74.
        const int need = textWidth + icon + 4;
        if (need > b->width() || fm.height() > b->height())
            Problem(b, QStringLiteral("«%1» necesita %2 de ancho y tiene %3")
                           .arg(text)
                           .arg(need)
                           .arg(b->width()));
        Occupy(b, b->rect(), text);
    }

    void CheckCombo(QComboBox* c) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        // The style gives the field without the drop-down arrow, which is the room an item really
        // has once chosen. It needs to know whether the combo is editable, since it may place the
        // field differently.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, c);
        const QFontMetrics fm(c->font());
        // Every item is measured, not just the current one, because the person can choose any of
        // them and the field must then show it whole.
        for (int i = 0; i < c->count(); ++i) {
            const QString item = c->itemText(i);
            Spanish(c, item);
            if (fm.horizontalAdvance(item) > field.width() - 2)
                Problem(c, QStringLiteral("la opción «%1» necesita %2 de ancho y tiene %3")
                               .arg(item)
                               .arg(fm.horizontalAdvance(item))
                               .arg(field.width() - 2));
        }
        Occupy(c, c->rect(), c->currentText());
    }

    // The title must fit with 16 pixels to spare for the frame at its sides. No area is recorded
    // for it, so a title takes no part in the overlap comparison; CheckButton looks at the frame
    // from the side of the buttons.
    void CheckGroup(QGroupBox* g) {
        const QString title = Plain(g->title());
        if (title.trimmed().isEmpty())
            return;
        Spanish(g, title);
        if (QFontMetrics(g->font()).horizontalAdvance(title) + 16 > g->width())
            Problem(g, QStringLiteral("el título «%1» no cabe").arg(title));
    }

    void CheckTable(QTableView* t) {
        QAbstractItemModel* model = t->model();
        QHeaderView* header = t->horizontalHeader();
        const int margin = t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // The style leaves the focus margin plus one pixel on each side of a cell's text. With a
        // focus margin of 2 that makes 2 × (2 + 1) = 6 pixels that the value cannot use.
        const int cellMargin =
            2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
        const QFontMetrics titles(header->font());
        const QFontMetrics cells(t->font());
        // The first 300 rows stand for the table, which keeps the check quick on a long preview; a
        // wider value further down is not seen.
        const int rows = std::min(model->rowCount(), 300);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const int width = header->sectionSize(c);
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            Spanish(t, title);
            if (titles.horizontalAdvance(title) + 2 * margin > width)
                Problem(t, QStringLiteral("el título «%1» necesita %2 de ancho y tiene %3")
                               .arg(title)
                               .arg(titles.horizontalAdvance(title) + 2 * margin)
                               .arg(width));
            QString widest;
            // Finds the widest value by pixels, not by number of characters, since in a
            // proportional font a shorter value can be the wider one. Each column then gives one
            // message at most, about its worst value.
            for (int r = 0; r < rows; ++r) {
                const QString value = model->index(r, c).data().toString();
                if (cells.horizontalAdvance(value) > cells.horizontalAdvance(widest))
                    widest = value;
            }
            if (!widest.isEmpty() && cells.horizontalAdvance(widest) + cellMargin > width)
                Problem(t, QStringLiteral("el valor «%1» de «%2» necesita %3 de ancho y tiene %4")
                               .arg(widest, title)
                               .arg(cells.horizontalAdvance(widest) + cellMargin)
                               .arg(width));
        }
        // The whole grid counts as one area under a fixed name, since Walk does not go inside item
        // views. Anything laid over any part of it is reported.
        Occupy(t, t->rect(), QStringLiteral("grilla"));
    }

    void CheckGauge(vcl::TGauge* g) {
        const QFontMetrics fm(g->font());
        const QString text = g->Text();
        // The ascent is enough for the height: digits and a percent sign have practically no ink
        // below the baseline, and a thin bar would fail needlessly on the full font height.
        if (fm.horizontalAdvance(text) > g->width() || fm.ascent() > g->height())
            Problem(g, QStringLiteral("«%1» no cabe en la barra").arg(text));
        Occupy(g, g->rect(), text);
    }

    QWidget* m_window;
    QStringList m_problems;
    QList<Area> m_areas;
};

std::string Report(const QStringList& problems) {
    return problems.join(u'\n').toStdString();
}

// The gauge's percentage in ink that reads on the colour under it: some pixel of the text area
// far from that colour.
bool PercentageReads(vcl::TGauge* gauge) {
    // The image is in physical pixels, so the 24 logical pixels looked at in the middle are
    // scaled: at ratio 2 an image 400 wide is read from 200 - 24 = 176 for 48 pixels. Unscaled,
    // the strip would cover only half as much of the text.
    const QImage image = gauge->grab().toImage();
    const QRect middle(image.width() / 2 - 12 * int(image.devicePixelRatio()), 0,
                       24 * int(image.devicePixelRatio()), image.height());
    // Brightness as the eye weighs it, from 0 to 255. White on a dark blue of (0, 0, 128) differs
    // by about 255 - 15 = 240 and passes the limit of 120; black on the same blue differs by about
    // 15 and fails, though the two colours are not alike.
    auto light = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    double lo = 255, hi = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = std::max(0, middle.left()); x <= std::min(image.width() - 1, middle.right());
             ++x) {
            lo = std::min(lo, light(image.pixel(x, y)));
            hi = std::max(hi, light(image.pixel(x, y)));
        }
    return hi - lo > 120;
}

// Fixture for the tests below, which take form, host and work from its base. The demo data is made
// once for each suite, not for each test, and the dates and file names in the tests count on it
// reaching December 2024.
struct WindowTextFits : testenv::DemoWindow {
    // The demo database the guide's pictures show: 40 employees, three months up to December
    // 2024.
    static void SetUpTestSuite() {
        MakeDemo({"--employees", "40", "--months", "3", "--seed", "7", "--quiet"});
    }

    static QStringList Check(QWidget* window) {
        // Showing a window or changing a report leaves layout and resize events in the queue, and
        // handling them can post further ones. Several rounds let the geometry settle before it is
        // measured.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return TextCheck(window).Run();
    }
    // Qt's own dialogs lay themselves out: only their language is ours to mend.
    static QStringList English(QWidget* window) {
        QStringList problems = Check(window);
        // Keeps messages by their wording, so the phrase here must stay the same as the one
        // Spanish() writes. If they drifted apart, every problem would be dropped and the tests of
        // Qt's dialogs would pass whatever they showed.
        problems.removeIf([](const QString& p) { return !p.contains("texto en inglés"); });
        return problems;
    }

    // Fills in the form for one run: the report, its period, and a prototype code for reports 0
    // and 1 only. The defaults cover December; a caller passes other dates for a longer or an
    // empty period.
    void December(int report, const QString& from = "01/12/2024",
                  const QString& to = "31/12/2024") {
        host.ChooseReport(report);
        host.Type("EdtFecInic", from);
        host.Type("EdtFecFina", to);
        if (report <= 1)
            host.Type("EdtCodProt", "1");
    }

    // Joins the failures of the scripted dialogs with the error texts they collected, so a test
    // that expects this to be empty fails on either.
    QStringList Scripting() { return host.Dialogs().Failures() + host.Dialogs().ErrorTexts(); }
};

TEST_F(WindowTextFits, TheDialogFontIsTheNarrowOneTheLayoutsWereDrawnFor) {
    // Named in the form as the Windows font, resolved to the installed narrow sans serif.
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(QFontInfo(form->font()).family(), "Liberation Sans Narrow");
    // A pixel size is set only when the font was asked for in pixels; with a size in points Qt
    // returns -1 here.
    EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(WindowTextFits, MainWindowLookupAndQueryEditor) {
    // The second Check runs only when the first finds something, since the message of an
    // expectation is evaluated on failure alone.
    EXPECT_TRUE(Check(form).isEmpty()) << Report(Check(form));
    for (int report = 0; report < 6; ++report) {
        SCOPED_TRACE(report);
        host.ChooseReport(report);
        EXPECT_TRUE(Check(form).isEmpty()) << Report(Check(form));
    }

    December(0);
    QStringList lookup;
    Qt::WindowFlags lookupFlags;
    bool lookupTiedToTheMainWindow = false;
    // The script has to be queued before the click that opens the dialog, because that click does
    // not return until the dialog closes. The script therefore also presses the accept button, and
    // it copies what it finds into locals that are checked once the dialog is gone.
    host.Dialogs().QueueModalScript([&](vcl::TForm& captura) {
        lookupFlags = captura.windowFlags();
        // Both native handles are tested first: a widget has none until its window is created, and
        // two null pointers would otherwise compare equal and pass.
        lookupTiedToTheMainWindow =
            captura.windowHandle() && form->window()->windowHandle() &&
            captura.windowHandle()->transientParent() == form->window()->windowHandle();
        lookup = Check(&captura);
        captura.findChild<QAbstractButton*>("BitBtnAceptar")->click();
    });
    host.Find<QAbstractButton>("VPFieldCodProt")->click();
    host.Reactivate();
    EXPECT_TRUE(lookup.isEmpty()) << Report(lookup);
    // A dialog border: no minimise, maximise or close box.
    EXPECT_FALSE(lookupFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint))
        << std::hex << int(lookupFlags);
    // ...and a dialog of the main window for the window manager, which decorates it as one.
    EXPECT_TRUE(lookupTiedToTheMainWindow);

    QStringList editor;
    host.Dialogs().QueueModalScript([&](vcl::TForm& qbe) {
        editor = Check(&qbe);
        qbe.findChild<QAbstractButton*>("BtnAceptar")->click();
    });
    host.Find<QAbstractButton>("VLDBQbe1")->click();
    host.Reactivate();
    EXPECT_TRUE(editor.isEmpty()) << Report(editor);

    // The preview of December, with the prototype's name beside its code.
    EXPECT_GT(host.Find<QTableView>("DBGrid1")->model()->rowCount(), 100);
    // The row count required above gives this check its meaning: on an empty grid CheckTable has
    // no values to measure and would find nothing wrong.
    EXPECT_TRUE(Check(form).isEmpty()) << Report(Check(form));
    EXPECT_TRUE(Scripting().isEmpty()) << Report(Scripting());
}

TEST_F(WindowTextFits, ProgressWindowInEachState) {
    December(0);
    host.OpenPreview();
    QStringList running, hidden, stopping;
    bool runningReads = false;
    // Hooks that run inside the process, when it reaches the given item; they must exist before
    // Accept starts it. The window passes through these states only while the run goes on, so it
    // cannot be measured afterwards.
    testenv::AtItem second(2, [&](QWidget& window) {
        running = Check(&window);
        runningReads = PercentageReads(window.findChild<vcl::TGauge*>("GBarraDeAvance"));
        auto* details = window.findChild<QAbstractButton*>("SBVerDetalles");
        details->click();
        hidden = Check(&window);
        // Opens the details again, so that the stopping state at the third item is measured with
        // them in view.
        details->click();
    });
    testenv::AtItem third(3, [&](QWidget& window) {
        window.findChild<QAbstractButton*>("BDetenerProceso")->click();
        stopping = Check(&window);
    });
    host.Accept(Out("nomina-2024-12.csv"));
    host.Reactivate();
    // Without this, a hook that never ran would leave its list empty, and an empty list reads as a
    // window without problems.
    ASSERT_TRUE(second.Done() && third.Done());
    EXPECT_TRUE(running.isEmpty()) << Report(running);
    EXPECT_TRUE(runningReads) << "the percentage does not read on the bar";
    EXPECT_TRUE(hidden.isEmpty()) << Report(hidden);
    EXPECT_TRUE(stopping.isEmpty()) << Report(stopping);
    // The stopped run in the status panel.
    EXPECT_TRUE(Check(form).isEmpty()) << Report(Check(form));

    // A lines file that cannot be saved: the finished window stays for the person. The name is
    // refused before the run when it cannot be written, so a folder takes it during the run (the
    // folder being written into cannot go on Windows, which holds it).
    December(3);
    host.OpenPreview();
    testenv::AtItem folderInTheWay(2, [&](QWidget&) {
        // The folder must have exactly the name given to Accept below, or the file would be saved
        // and the finished window would have no reason to stay.
        ASSERT_TRUE(QDir(work->path()).mkdir("seguridad-social-2024-12.csv"));
    });
    host.Accept(Out("seguridad-social-2024-12.csv"));
    ASSERT_TRUE(folderInTheWay.Done());
    QWidget* finished = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50");
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(finished->isVisible());
    EXPECT_TRUE(Check(finished).isEmpty()) << Report(Check(finished));
    EXPECT_TRUE(PercentageReads(finished->findChild<vcl::TGauge*>("GBarraDeAvance")))
        << "the percentage does not read on the blue bar";
    finished->findChild<QAbstractButton*>("BSalir")->click();
    // The failed save is expected to raise one error text, so this test counts them instead of
    // asking for Scripting() to be empty.
    EXPECT_EQ(host.Dialogs().ErrorTexts().size(), 1);
}

TEST_F(WindowTextFits, TheStatusPanelShowsEveryResultWhole) {
    struct Run {
        int report;
        const char* file;
        const char* from;
        const char* to;
    };
    const Run runs[] = {
        {0, "nomina-2024-12.csv", "01/12/2024", "31/12/2024"},
        {2, "parafiscales-2024-12.csv", "01/12/2024", "31/12/2024"},
        {3, "seguridad-social-2024-12.csv", "01/12/2024", "31/12/2024"},
        {4, "provisiones-2024-12.csv", "01/12/2024", "31/12/2024"},
        {5, "registro-terceros-2024-12.csv", "01/10/2024", "31/12/2024"},
        // Nobody hired: no file, and the panel says why.
        {5, "registro-terceros-1990-01.csv", "01/01/1990", "31/01/1990"},
    };
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(form);
    // As veltra-host shows it: the verification's count beside the figures.
    QMainWindow reviewHost;
    // Declared after reviewHost, which it refers to, so that it is destroyed first.
    hosts::DesktopReview review(reviewHost, *form, QStringLiteral("SQLite demo"));
    for (const Run& r : runs) {
        SCOPED_TRACE(r.file);
        December(r.report, r.from, r.to);
        // Report 5 is run straight from its dates, without opening a preview.
        if (r.report != 5)
            host.OpenPreview();
        host.Accept(Out(r.file));
        host.Reactivate();
        EXPECT_FALSE(base->Resultado().isEmpty());
        // A run that wrote its files has the count in the text the check measures.
        EXPECT_EQ(base->Resultado().value(1).contains(QStringLiteral("erificación")),
                  base->Resultado().value(0).startsWith(QStringLiteral("Archivo")))
            << base->Resultado().join(u'|').toStdString();
        EXPECT_TRUE(Check(form).isEmpty()) << Report(Check(form));
        // Closed before the next run, so that a verification window does not stay open from one
        // report to the next.
        if (review.Verification())
            review.Verification()->close();
    }
    EXPECT_TRUE(Scripting().isEmpty()) << Report(Scripting());
}

TEST_F(WindowTextFits, ConnectionAndPasswordDialogs) {
    // Long values on purpose of the measure: the server name has to fit its edit, and the refusal
    // below has to wrap inside the note without reaching the buttons.
    hosts::SessionOptions pg;
    pg.protocol = "postgresql";
    pg.server = "nomina.brivanta.local:5432";
    pg.alias = "veltra";
    pg.user = "contabilidad";
    pg.company = "1";
    const QString refused = QStringLiteral(
        "No se pudo abrir: No se pudo conectar con la base de datos 'veltra' en "
        "nomina.brivanta.local:5432: connection to server at \"nomina.brivanta.local\" "
        "(10.0.0.12), port 5432 failed: Connection refused. Is the server running on that host "
        "and accepting TCP/IP connections?");
    struct Row {
        const char* name;
        QString note;
        bool libpq; // the note carries libpq's own (English) words
    };
    const Row rows[] = {
        {"the first start",
         "Se guardará en /home/contador/.config/veltra/conexion.ini para los "
         "próximos inicios.",
         false},
        {"after a server that did not answer", refused, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList problems;
        host.Dialogs().QueueModalScript([&](vcl::TForm& dialog) {
            problems = Check(&dialog);
            auto* note = dialog.findChild<QWidget*>("LblNota");
            // The English of libpq inside the message is not ours to translate.
            if (r.libpq)
                problems.removeIf([](const QString& p) {
                    // Drops only the language complaint, and only for this label. A note that is
                    // cut or too tall is still reported, as is English anywhere else in the
                    // dialog.
                    return p.startsWith("FrmConexion/LblNota: texto en inglés");
                });
            // Compares the label's whole rectangle with the buttons. The overlap pass of TextCheck
            // sees only the part the text fills, so it would not notice an empty lower edge
            // reaching them.
            for (const char* button : {"BtnAceptar", "BtnCancelar"})
                EXPECT_LE(note->geometry().bottom(),
                          dialog.findChild<QWidget*>(button)->geometry().top());
            dialog.findChild<QAbstractButton*>("BtnCancelar")->click();
        });
        EXPECT_FALSE(hosts::AskConnection(pg, r.note).has_value());
        EXPECT_TRUE(problems.isEmpty()) << Report(problems);
    }

    QStringList password;
    host.Dialogs().QueueModalScript([&](vcl::TForm& dialog) {
        password = Check(&dialog);
        dialog.findChild<QAbstractButton*>("BtnCancelar")->click();
    });
    EXPECT_FALSE(hosts::AskPassword(pg).has_value());
    EXPECT_TRUE(password.isEmpty()) << Report(password);
    EXPECT_TRUE(Scripting().isEmpty()) << Report(Scripting());
}

// Qt's own dialogs, as a person at the desktop gets them (no scripted answers).
struct QtDialogs : WindowTextFits {
    // Being a member, it is built after the base fixture and destroyed before it, so it is in
    // force for the whole test body.
    vcl::TDialogsScope qt{nullptr};

    // Runs inspect on the modal widget of the given kind once it shows, while the watch lives.
    template <class W> static std::unique_ptr<QTimer> WhenShown(std::function<void(W&)> inspect) {
        // Polls every 20 ms from the event loop of the modal dialog itself, so the watch must be
        // started before the call that blocks. A modal widget of another kind is ignored and the
        // wait goes on. The caller owns the timer, and destroying it ends the watch.
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(20);
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, [t, inspect] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            // Stopped before inspect runs: the callback may process events, and a further tick
            // would enter it again on the same dialog.
            t->stop();
            inspect(*w);
        });
        timer->start();
        return timer;
    }
};

TEST_F(QtDialogs, SpeakSpanishAndTheSaveDialogAsksNothing) {
    // The save dialog: Spanish, and an existing file is taken without a question.
    const QString existing = Out("nomina-2024-12.csv");
    // The file has to be there beforehand, or there would be nothing to ask about and the test
    // would prove nothing.
    testenv::WriteFile(existing, "anterior\r\n");
    QStringList saveProblems;
    bool asked = false;
    std::unique_ptr<QTimer> question;
    auto save = WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        saveProblems = English(&dialog);
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        question = WhenShown<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            box.reject();
            // The way out if the question does appear: both dialogs are given up, the outer one a
            // turn later so that the box can finish closing first. SaveFile then returns and the
            // test fails on asked instead of waiting for ever.
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        });
        // The person types the name of the file that is there and presses Enter.
        QTimer::singleShot(0, &dialog, [name] {
            name->setText("nomina-2024-12.csv");
            QTest::keyClick(name, Qt::Key_Return);
        });
    });
    vcl::TSaveFileRequest request;
    request.Filter = "Archivo separado por comas (*.csv)|*.csv";
    request.DefaultExt = ".csv";
    request.InitialDir = work->path();
    const auto chosen = vcl::Dialogs().SaveFile(request);
    QTest::qWait(100);
    // The wait above gives the watch about five ticks to catch a late question. It must then be
    // dropped, because it would also match the message box opened below, and its callback refers
    // to a save dialog that no longer exists.
    question.reset();
    EXPECT_FALSE(asked);
    EXPECT_EQ(chosen.value_or(QString()), existing);
    EXPECT_TRUE(saveProblems.isEmpty()) << Report(saveProblems);

    // A question's buttons.
    QStringList boxProblems;
    auto asking = WhenShown<QMessageBox>([&](QMessageBox& box) {
        boxProblems = English(&box);
        // Pressing the button closes the box, and its answer must come back as IDCANCEL.
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(vcl::Dialogs().MessageBox("¿Continuar?", "Interfaz Contable Brivanta - SAP",
                                        vcl::MB_OKCANCEL | vcl::MB_ICONQUESTION),
              vcl::IDCANCEL);
    EXPECT_TRUE(boxProblems.isEmpty()) << Report(boxProblems);

    // The calendar, its month and day names and its buttons.
    QStringList calendarProblems;
    auto picker = WhenShown<QDialog>([&](QDialog& dialog) {
        calendarProblems = English(&dialog);
        auto* calendar = dialog.findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        // The calendar shows one month at a time, so the names of all twelve are taken from its
        // locale. Both forms are tried, the one used within a date and the one that stands alone,
        // as a language may write them differently.
        for (int month = 1; month <= 12; ++month)
            for (const QString& name : {calendar->locale().monthName(month),
                                        calendar->locale().standaloneMonthName(month)})
                if (EnglishWords().contains(name.toLower()))
                    calendarProblems << "el mes " + name;
        dialog.reject();
    });
    EXPECT_FALSE(vcl::Dialogs().PickDate(rtl::EncodeDate(2024, 12, 1)).has_value());
    EXPECT_TRUE(calendarProblems.isEmpty()) << Report(calendarProblems);

    // The edits' context menu.
    std::unique_ptr<QMenu> menu(host.Find<QLineEdit>("EdtFecInic")->createStandardContextMenu());
    // The menu is never shown as a window, so TextCheck does not see it; its texts are collected
    // and looked up here. Separators carry none.
    QStringList menuTexts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            menuTexts << Plain(a->text());
    for (const QString& text : menuTexts) {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (auto it = word.globalMatch(text); it.hasNext();)
            EXPECT_FALSE(EnglishWords().contains(it.next().captured().toLower()))
                << text.toStdString();
    }
}

TEST_F(QtDialogs, TheCalendarKeepsAYearTypedAndEntered) {
    auto typing = WhenShown<QDialog>([](QDialog& dialog) {
        auto* calendar = dialog.findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        auto* yearButton = calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
        ASSERT_NE(yearButton, nullptr);
        // The year is a button until it is clicked; only then does the calendar show the spin box
        // in its place, which is why its visibility is required before typing.
        yearButton->click();
        auto* year = calendar->findChild<QSpinBox*>("qt_calendar_yearedit");
        ASSERT_NE(year, nullptr);
        ASSERT_TRUE(year->isVisible());
        // Selecting the old year makes the typed digits replace it instead of joining it. Only the
        // year changes, so the 15th of December 2024 must come back as 15/12/2031.
        year->selectAll();
        QTest::keyClicks(year, "2031");
        QTest::keyClick(year, Qt::Key_Return);
        // Enter took the date; a dialog still open gives it up.
        if (dialog.isVisible())
            dialog.reject();
    });
    const auto picked = vcl::Dialogs().PickDate(rtl::EncodeDate(2024, 12, 15));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(rtl::DateToStr(*picked), "15/12/2031");
}

} // namespace
