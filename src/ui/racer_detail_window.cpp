/*
 * Builds the modal racer detail dialog `Form4` out of framed groups of read-only labels and fills
 * them once, from the detail loaded for the store's `SelectedRacerNo`. The constructor stacks the
 * title, two rows of groups, the course table, the hidden no-record line and the close button.
 * Each Build method creates its value labels as members and returns its frame. `Fill` then shows
 * either every group or the no-record line, copies each text field into its label, and hides the
 * birthplace row when the record has none. A fixed layout size and one style sheet give the dialog
 * a single font and a size fitted to its contents, and `showEvent` centres it on its screen.
 */
#include "ui/racer_detail_window.h"

#include <QRegularExpression>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "forecast/racer_detail.h"
#include "raceday/race_day_store.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

namespace {

// The window's font goes through the style sheet: a font set on a widget with a style sheet does
// not reach its children.
const QString kStyle = QStringLiteral(
    "QWidget { font-family: \"ＭＳ Ｐゴシック\"; font-size: 9pt; font-weight: bold; }"
    "QLabel#TitleLabel { font-size: 14pt; }"
    "QFrame[group=\"true\"] { background: #eef1f6; border: 1px solid #8a96a8; }"
    "QLabel[value=\"true\"] { background: #ffffff; color: #000000; border: 1px solid #6f6f6f;"
    " padding: 1px 4px; }"
    "QLabel[courseHead=\"true\"] { background: #2d5aa0; color: #ffffff; padding: 2px 4px; }"
    "QLabel#TitleLabel { color: #0b2d5e; }");


// The "group" property matches the style sheet's `QFrame[group="true"]` rule. The object name,
// which must end in "Group", is how `Fill` finds the frames to show or hide.
QFrame* Group(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setProperty("group", true);
    return frame;
}

// Captions take only the style sheet's general font rule; they have no frame and no background.
QLabel* Caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A value label: white, framed, at least `widthTwips` wide.
QLabel* Value(QWidget* parent, const char* name, Qt::Alignment alignment, double widthTwips) {
    // The "value" property gives the white, framed look of the style sheet. The width is converted
    // for the screen of `parent`.
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("value", true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setMinimumWidth(TwipsToPixels(widthTwips, parent));
    // Plain text keeps record text from ever being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Every group gets the same 120-twip margins and column gaps and a 60-twip gap between rows.
QGridLayout* GroupGrid(QFrame* frame) {
    auto* grid = new QGridLayout(frame);
    const int margin = TwipsToPixels(120, frame);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setHorizontalSpacing(TwipsToPixels(120, frame));
    grid->setVerticalSpacing(TwipsToPixels(60, frame));
    return grid;
}

// `Value` adds vertical centring to whichever of these it is given.
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kRight = Qt::AlignRight;

}  // namespace

// The window-menu hint is added to the fixed-dialog frame; modality makes `exec` block the rest of
// the program.
Form4::Form4(const RaceDayStore& store, QWidget* parent)
    : QDialog(parent, FixedDialogFlags() | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QString::fromUtf16(kRacerDetailCaption));
    setModal(true);
    setCursor(Qt::ArrowCursor);
    // A style sheet set on the dialog reaches every child, including labels created later in the
    // Build methods.
    setStyleSheet(kStyle);

    auto* page = new QVBoxLayout(this);
    const int margin = TwipsToPixels(200, this);
    page->setContentsMargins(margin, margin, margin, margin);
    page->setSpacing(TwipsToPixels(140, this));

    // Its object name matches the `QLabel#TitleLabel` rules, which set its larger size and its
    // colour.
    TitleLabel = new QLabel(QString::fromUtf16(kRacerDetailCaption), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    page->addWidget(TitleLabel);

    // Identity, personal data and record side by side.
    auto* upper = new QHBoxLayout;
    upper->setSpacing(TwipsToPixels(140, this));

    upper->addWidget(BuildIdentity());
    upper->addWidget(BuildPersonal());
    upper->addWidget(BuildRecord());
    page->addLayout(upper);

    // Class history, ability and the period of the figures.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(TwipsToPixels(140, this));

    middle->addWidget(BuildClassHistory());
    middle->addWidget(BuildAbility());
    // A stretch factor of 1 gives the period group any width the row has left over.
    middle->addWidget(BuildPeriod(), 1);
    page->addLayout(middle);

    page->addWidget(BuildCourseTable());

    // It stays hidden until `Fill` finds no record for the number.
    NoRecord = new QLabel(this);
    NoRecord->setObjectName(QStringLiteral("NoRecord"));
    NoRecord->hide();
    page->addWidget(NoRecord);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button, it takes Enter, so Enter closes the dialog.
    Command1->setDefault(true);
    Command1->setMinimumWidth(TwipsToPixels(1200, this));
    buttons->addWidget(Command1);
    page->addLayout(buttons);
    // A fixed size constraint sizes the dialog to its layout and blocks resizing. When `Fill`
    // hides the groups, the dialog shrinks to the no-record line.
    page->setSizeConstraint(QLayout::SetFixedSize);

    // `accept` ends the `exec` loop of `ShowRacerDetail`.
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // This must run last: `Fill` dereferences every label pointer that the Build methods set.
    Fill(LoadRacerDetail(store.Racers(), store.SelectedRacerNo));
}

// Number, names, home, class and blood type.
QFrame* Form4::BuildIdentity() {
    QFrame* identity = Group(this, "IdentityGroup");
    QGridLayout* g = GroupGrid(identity);
    No = Value(identity, "No", kCentre, 900);
    K_Name = Value(identity, "K_Name", kLeft, 2300);
    KN_Name = Value(identity, "KN_Name", kLeft, 2300);
    Syusin = Value(identity, "Syusin", kCentre, 900);
    Birthplace = Value(identity, "Birthplace", kCentre, 900);
    Class = Value(identity, "Class", kCentre, 900);
    Blood = Value(identity, "Blood", kCentre, 900);
    const std::pair<const char*, QLabel*> identityRows[] = {
        {"登録番号", No}, {"氏名カナ", K_Name}, {"氏名漢字", KN_Name},
        {"出身地", Syusin}, {"出生地", Birthplace}, {"級別", Class}, {"血液型", Blood}};
    int row = 0;
    for (const auto& [caption, value] : identityRows) {
        QLabel* captionLabel = Caption(identity, QString::fromUtf8(caption));
        // The caption of the birthplace row is kept so that `Fill` can hide it together with the
        // value.
        if (value == Birthplace) BirthplaceCaption = captionLabel;
        g->addWidget(captionLabel, row, 0);
        // The short values keep their own width; the names take the whole column.
        g->addWidget(value, row, 1, value == K_Name || value == KN_Name ? Qt::Alignment() : Qt::AlignLeft);
        ++row;
    }
    // A stretching empty row under the last one holds the rows at the top when the row of groups
    // makes this frame taller than its contents.
    g->setRowStretch(row, 1);
    return identity;
}

// Birthday, sex, age, height and weight.
QFrame* Form4::BuildPersonal() {
    QFrame* personal = Group(this, "PersonalGroup");
    QGridLayout* g = GroupGrid(personal);
    YY = Value(personal, "YY", kCentre, 600);
    MM = Value(personal, "MM", kCentre, 450);
    DD = Value(personal, "DD", kCentre, 450);
    Sex = Value(personal, "Sex", kCentre, 600);
    Age = Value(personal, "Age", kCentre, 600);
    S_Height = Value(personal, "S_Height", kCentre, 600);
    S_Weight = Value(personal, "S_Weight", kCentre, 600);
    g->addWidget(Caption(personal, QStringLiteral("生年月日")), 0, 0);
    // Year, month and day share one cell, each value followed by its unit caption; the stretch at
    // the end holds them to the left.
    auto* birth = new QHBoxLayout;
    birth->setSpacing(TwipsToPixels(40, this));
    birth->addWidget(YY);
    birth->addWidget(Caption(personal, QStringLiteral("年")));
    birth->addWidget(MM);
    birth->addWidget(Caption(personal, QStringLiteral("月")));
    birth->addWidget(DD);
    birth->addWidget(Caption(personal, QStringLiteral("日")));
    birth->addStretch(1);
    g->addLayout(birth, 0, 1);
    const std::pair<const char*, QLabel*> personalRows[] = {
        {"性別", Sex}, {"年齢", Age}, {"身長", S_Height}, {"体重", S_Weight}};
    // The remaining rows start under the birth row, at row 1.
    int row = 1;
    for (const auto& [caption, value] : personalRows) {
        g->addWidget(Caption(personal, QString::fromUtf8(caption)), row, 0);
        g->addWidget(value, row, 1, Qt::AlignLeft);
        ++row;
    }
    g->setRowStretch(row, 1);
    return personal;
}

// Rates and counts of the period.
QFrame* Form4::BuildRecord() {
    QFrame* record = Group(this, "RecordGroup");
    QGridLayout* g = GroupGrid(record);
    Win = Value(record, "Win", kRight, 800);
    F_Win = Value(record, "F_Win", kRight, 800);
    Win1cnt = Value(record, "Win1cnt", kRight, 800);
    Win2cnt = Value(record, "Win2cnt", kRight, 800);
    Totalcnt = Value(record, "Totalcnt", kRight, 800);
    WinRac = Value(record, "WinRac", kRight, 800);
    Wincnt = Value(record, "Wincnt", kRight, 800);
    AveStart = Value(record, "AveStart", kRight, 800);
    const std::pair<const char*, QLabel*> recordRows[] = {
        {"勝率", Win},         {"複勝率", F_Win},     {"１着回数", Win1cnt}, {"２着回数", Win2cnt},
        {"出走回数", Totalcnt}, {"優出回数", WinRac}, {"優勝回数", Wincnt},  {"平均スタートタイミング", AveStart}};
    int row = 0;
    for (const auto& [caption, value] : recordRows) {
        g->addWidget(Caption(record, QString::fromUtf8(caption)), row, 0);
        // With no alignment given, these values fill the width of the column, so all right-aligned
        // figures line up.
        g->addWidget(value, row, 1);
        ++row;
    }
    g->setRowStretch(row, 1);
    return record;
}

// The classes of the three periods before and the training term.
QFrame* Form4::BuildClassHistory() {
    QFrame* history = Group(this, "ClassHistoryGroup");
    QGridLayout* g = GroupGrid(history);
    LastClass1 = Value(history, "LastClass1", kCentre, 600);
    LastClass2 = Value(history, "LastClass2", kCentre, 600);
    LastClass3 = Value(history, "LastClass3", kCentre, 600);
    Yousei_Ki = Value(history, "Yousei_Ki", kCentre, 600);
    // Four pairs in a two-by-two grid, caption and value side by side.
    g->addWidget(Caption(history, QStringLiteral("前期級")), 0, 0);
    g->addWidget(LastClass1, 0, 1);
    g->addWidget(Caption(history, QStringLiteral("前々期級")), 0, 2);
    g->addWidget(LastClass2, 0, 3);
    g->addWidget(Caption(history, QStringLiteral("前々々期級")), 1, 0);
    g->addWidget(LastClass3, 1, 1);
    g->addWidget(Caption(history, QStringLiteral("養成期")), 1, 2);
    // The period value and its unit caption share the last cell.
    auto* ki = new QHBoxLayout;
    ki->setSpacing(TwipsToPixels(40, this));
    ki->addWidget(Yousei_Ki);
    ki->addWidget(Caption(history, QStringLiteral("期")));
    g->addLayout(ki, 1, 3);
    return history;
}

// The ability index of the last period and of this one.
QFrame* Form4::BuildAbility() {
    QFrame* ability = Group(this, "AbilityGroup");
    QGridLayout* g = GroupGrid(ability);
    LastPower = Value(ability, "LastPower", kRight, 800);
    Power = Value(ability, "Power", kRight, 800);
    g->addWidget(Caption(ability, QStringLiteral("前期能力指数")), 0, 0);
    g->addWidget(LastPower, 0, 1);
    g->addWidget(Caption(ability, QStringLiteral("今期能力指数")), 1, 0);
    g->addWidget(Power, 1, 1);
    return ability;
}

// The period the figures are counted over.
QFrame* Form4::BuildPeriod() {
    QFrame* period = Group(this, "PeriodGroup");
    QGridLayout* g = GroupGrid(period);
    St_Count_Kikan = Value(period, "St_Count_Kikan", kCentre, 1400);
    Ed_Count_Kikan = Value(period, "Ed_Count_Kikan", kCentre, 1400);
    // The heading spans all three columns, above the start value, the tilde and the end value.
    g->addWidget(Caption(period, QStringLiteral("算出期間")), 0, 0, 1, 3);
    g->addWidget(St_Count_Kikan, 1, 0);
    g->addWidget(Caption(period, QStringLiteral("～")), 1, 1);
    g->addWidget(Ed_Count_Kikan, 1, 2);
    return period;
}

// Per-course figures: six rows of six courses.
QFrame* Form4::BuildCourseTable() {
    QFrame* courses = Group(this, "CourseGroup");
    QGridLayout* g = GroupGrid(courses);
    const char* heads[] = {"１コース", "２コース", "３コース", "４コース", "５コース", "６コース"};
    // Row 0 holds the course headings in columns 1 to 6. The equal stretch on those columns gives
    // every course the same width, and column 0 holds the row captions.
    for (int k = 0; k < 6; ++k) {
        auto* head = new QLabel(QString::fromUtf8(heads[k]), courses);
        head->setProperty("courseHead", true);
        head->setAlignment(Qt::AlignCenter);
        g->addWidget(head, 0, k + 1);
        g->setColumnStretch(k + 1, 1);
    }
    struct CourseRow {
        const char* caption;
        const char* name;
        // Points at the member array that the inner loop fills.
        std::array<QLabel*, 6>* labels;
    };
    const CourseRow courseRows[] = {{"進入回数", "S_Count", &S_Count},      {"複勝率", "CF_Win", &CF_Win},
                                    {"平均ST", "Ave_ST", &Ave_ST},          {"平均ST順位", "Ave_ST_J", &Ave_ST_J},
                                    {"１着回数", "S1_Count", &S1_Count},    {"２着回数", "S2_Count", &S2_Count}};
    int row = 1;
    for (const CourseRow& r : courseRows) {
        g->addWidget(Caption(courses, QString::fromUtf8(r.caption)), row, 0);
        for (int k = 0; k < 6; ++k) {
            // Names run "S_Count_0" to "S_Count_5" for each row, so index k is course k + 1.
            const QByteArray name = QByteArray(r.name) + '_' + QByteArray::number(k);
            QLabel* label = Value(courses, name.constData(), kRight, 800);
            (*r.labels)[static_cast<size_t>(k)] = label;
            g->addWidget(label, row, k + 1);
        }
        ++row;
    }
    return courses;
}

void Form4::Fill(const RacerDetail& d) {
    // A number the racer file does not hold says so, instead of a form of empty values.
    for (QFrame* group : findChildren<QFrame*>(QRegularExpression(QStringLiteral("Group$")), Qt::FindDirectChildrenOnly))
        group->setVisible(d.found);
    NoRecord->setVisible(!d.found);
    // The number is trimmed of surrounding blanks. The text is set even when the line stays
    // hidden.
    NoRecord->setText(QStringLiteral("登録番号 %1 の選手はファン手帳ファイルに記録がありません。").arg(Q(d.No).trimmed()));
    const std::pair<QLabel*, const std::u16string*> values[] = {
        {No, &d.No},
        {K_Name, &d.K_Name},
        {KN_Name, &d.KN_Name},
        {Syusin, &d.Syusin},
        {Birthplace, &d.Birthplace},
        {Class, &d.Class},
        {Blood, &d.Blood},
        {YY, &d.YY},
        {MM, &d.MM},
        {DD, &d.DD},
        {Sex, &d.Sex},
        {Age, &d.Age},
        {S_Height, &d.S_Height},
        {S_Weight, &d.S_Weight},
        {Win, &d.Win},
        {F_Win, &d.F_Win},
        {Win1cnt, &d.Win1cnt},
        {Win2cnt, &d.Win2cnt},
        {Totalcnt, &d.Totalcnt},
        {WinRac, &d.WinRac},
        {Wincnt, &d.Wincnt},
        {AveStart, &d.AveStart},
        {LastClass1, &d.LastClass1},
        {LastClass2, &d.LastClass2},
        {LastClass3, &d.LastClass3},
        {Yousei_Ki, &d.Yousei_Ki},
        {LastPower, &d.LastPower},
        {Power, &d.Power},
        {St_Count_Kikan, &d.St_Count_Kikan},
        {Ed_Count_Kikan, &d.Ed_Count_Kikan},
    };
    // Every label receives its text, whether or not a record was found.
    for (const auto& [label, text] : values) label->setText(Q(*text));
    // Only today's records hold a birthplace; a window of a 412-byte record looks as it always did.
    Birthplace->setVisible(!d.Birthplace.empty());
    BirthplaceCaption->setVisible(!d.Birthplace.empty());
    // Indexes 0 to 5 of each course array fill the six columns of its row.
    for (size_t k = 0; k < 6; ++k) {
        S_Count[k]->setText(Q(d.S_Count[k]));
        CF_Win[k]->setText(Q(d.CF_Win[k]));
        Ave_ST[k]->setText(Q(d.Ave_ST[k]));
        Ave_ST_J[k]->setText(Q(d.Ave_ST_J[k]));
        S1_Count[k]->setText(Q(d.S1_Count[k]));
        S2_Count[k]->setText(Q(d.S2_Count[k]));
    }
}

void Form4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the dialog is shown, it is centred on its screen's free area rather than over its
    // parent.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// The dialog lives on the stack only while `exec` runs, so `store` need outlive only this call.
void ShowRacerDetail(const RaceDayStore& store, QWidget* parent) {
    Form4 form(store, parent);
    form.exec();
}

}  // namespace ap
