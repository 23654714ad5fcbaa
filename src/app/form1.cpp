#include "app/form1.h"

#include "app/table_picture.h"
#include "platform/gui/caption_button.h"
#include "platform/gui/controls.h"
#include "finder/listing_reader.h"
#include "finder/pattern_filter.h"
#include "finder/search_batch.h"
#include "platform/failure/failure.h"
#include "platform/gui/message_box.h"
#include "platform/gui/program_starter.h"
#include "platform/gui/twips.h"
#include "tables/table_lister.h"
#include "viewer/form2.h"
#include "viewer/salvaged_tables.h"
#include "viewer/show_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace kova::app {
namespace {

QPushButton* button(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* b = gui::newControl<gui::CaptionButton>(parent, name, left, top, width, height);
    b->setText(QString::fromLatin1(text));
    return b;
}

// Runs a step of the search for databases; returns the message of its failure (the pattern cannot
// go into the batch, the batch or listing file cannot be written or read, the interpreter cannot
// be started), nothing when it succeeds. Any other error is a fault of the program and goes
// through.
template <class Step>
std::optional<QString> searchFailure(Step&& step)
{
    try {
        step();
    } catch (const Failure& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace

Form1::Form1(const QString& commandLine, gui::MessageBox& messages, gui::OpenDialog& openDialog)
    : CommonDialog1(openDialog),
      interpreter(QCoreApplication::applicationDirPath() + QStringLiteral("/kova-cmd")),
      starter(&consoleStarter_), passwordPrompt(&qtPasswordPrompt_), commandLine_(commandLine), messages_(messages)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("KOVA (Table) List"));
    gui::placeInTwips(this, 11040, 360, 3360, 5790);

    Picture1 = gui::newControl<gui::PictureBox>(this, "Picture1", 720, 840, 375, 375);
    Picture1->setPixmap(tablePicture());
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Text1 = gui::newControl<QLineEdit>(this, "Text1", 2160, 480, 1095, 285);
    Text1->setValidator(new finder::PatternFilter(Text1));
    Text1->setText(QStringLiteral("C:\\*.mdb"));
    Command5 = button(this, "Command5", "Find MDBs", 120, 480, 1575, 255);
    Command3 = button(this, "Command3", "Select MDB", 1800, 960, 735, 495);
    Text4 = gui::newControl<QLineEdit>(this, "Text4", 960, 3120, 975, 375);
    Text4->setText(QStringLiteral("Text4"));
    Text4->setVisible(false);
    List2 = gui::newControl<gui::ListBox>(this, "List2", 120, 1560, 3135, 2790);
    List2->setSelectionMode(QAbstractItemView::SingleSelection);
    Data1 = new DataControlView(QStringLiteral("Data1"), this);
    Data1->setObjectName(QStringLiteral("Data1"));
    gui::placeInTwips(Data1, 360, 3120, 2655, 495);
    Data1->stackUnder(List2); // beneath the table list: never seen
    Text2 = gui::newControl<QLineEdit>(this, "Text2", 120, 120, 3135, 285);
    Command1 = button(this, "Command1", "Exit", 2640, 960, 615, 495);
    Label8 = gui::newLabel(this, "Label8", "in", 1800, 480, 255, 255);
    Label7 = gui::newLabel(this, "Label7", "Click Table Name to view fields", 360, 4920, 2775, 255);
    Label7->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label7->setVisible(false);
    Label4 = gui::newLabel(this, "Label4", "# of tables listed to date:", 240, 5280, 3015, 255);
    Label3 = gui::newLabel(this, "Label3", "Table Names", 720, 1320, 975, 255);
    Label2 = gui::newLabel(this, "Label2", "RecCnt:", 120, 1320, 615, 255);
    Label1 = gui::newLabel(this, "Label1", "DB:", 2160, 1200, 375, 255);
    Label1->stackUnder(Command3); // covered by "Select MDB": never seen
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    setTabOrder(Command1, Text2);
    setTabOrder(Text2, List2);
    setTabOrder(List2, Text4);
    setTabOrder(Text4, Command3);
    setTabOrder(Command3, Command5);
    setTabOrder(Command5, Text1);
    setTabOrder(Text1, Picture1);

    connect(Command3, &QPushButton::clicked, this, &Form1::selectMdb);
    connect(Text2, &QLineEdit::returnPressed, this, &Form1::KOVA_TABLES);
    // A path that the program puts into the path box shows from its first character: a stored
    // path comes padded with blanks, which would otherwise fill the box. setText() clears the
    // modified flag, a person's editing sets it, so only the program's changes move the cursor.
    connect(Text2, &QLineEdit::textChanged, this, [this] {
        if (!Text2->isModified())
            Text2->setCursorPosition(0);
    });
    connect(Command1, &QPushButton::clicked, this, &Form1::exitProgram);
    connect(List2, &QListWidget::itemClicked, this, &Form1::tableListClicked);
    connect(Command5, &QPushButton::clicked, this, &Form1::findMdbs);
    List2->installEventFilter(this);
    exportAction = new ExportAction(
        List2, messages_, [this] { return CurDb ? CurDb->path() : std::filesystem::path(); },
        [this] { return salvageAction->tables() ? salvageAction->tables()->path() : std::filesystem::path(); });
    designAction = new DesignAction(*exportAction, List2, messages_, [this] { return listedDatabase(); });
    browseAction = new BrowseAction(*exportAction, List2, messages_, [this] { return listedDatabase(); });
    // Before the conversion, whose entry for the whole database comes last.
    salvageAction = new SalvageAction(*exportAction, List2, messages_, [this] { return Text2->text(); });
    convertAction = new ConvertAction(*exportAction, List2, messages_, [this] { return listedDatabase(); });
}

std::shared_ptr<dao::Database> Form1::listedDatabase() const
{
    return salvageAction->tables() ? nullptr : CurDb;
}

void Form1::startUp()
{
    show();
    Command1->setFocus();
    QTimer::singleShot(0, this, &Form1::KOVA_TABLES);
}

void Form1::KOVA_TABLES()
{
    salvageAction->forget();
    tables::ListerControls controls{this, Text2, List2, Label4, Label7, Data1->control, CurDb, commandLine_, messages_,
                                     *passwordPrompt};
    tables::KOVA_TABLES(controls);
}

void Form1::Show_Record(double RecNo)
{
    viewer::ViewerControls controls{this, List2, Text4, Text2, CurDb, Data1->control, messages_,
                                    [this] { return loadForm2(); }, salvageAction->tables()};
    viewer::Show_Record(controls, RecNo);
}

viewer::Form2* Form1::loadForm2()
{
    if (!form2_) {
        form2_ = new viewer::Form2(messages_);
        connect(form2_, &viewer::Form2::recordRequested, this, &Form1::recordRequested);
        connect(form2_, &viewer::Form2::listingRequested, this, &Form1::viewListing);
        connect(form2_, &viewer::Form2::foundPathTaken, this, &Form1::takeFoundPath);
    }
    form2_->show();
    return form2_;
}

void Form1::unloadForm2()
{
    if (form2_) {
        form2_->hide();
        form2_->deleteLater();
        form2_ = nullptr;
    }
}

// A click in the table list opens the viewer on record 1, or closes it when it is open.
void Form1::tableListClicked()
{
    if (!ViewerOpen) {
        ViewerOpen = true;
        CurRecNo = 1;
        Show_Record(CurRecNo);
    } else {
        ViewerOpen = false;
        unloadForm2();
    }
}

void Form1::recordRequested(double number)
{
    CurRecNo = number;
    Show_Record(CurRecNo);
}

// Moving through the table list with the arrow keys only moves the selection, so that a keyboard
// user can reach a table without opening and closing the viewer at every step; Enter or the
// space bar on a table then acts as a click.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && List2->currentItem()) {
            List2->currentItem()->setSelected(true);
            tableListClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// "Find MDBs": writes the search batch, starts it, and opens the secondary window in list mode
// with an empty found list. When the batch cannot be written or started nothing else changes.
void Form1::findMdbs()
{
    const std::optional<QString> failure = searchFailure([&] {
        finder::writeSearchBatch(Text1->text().toStdString());
        starter->start(interpreter, {QStringLiteral("/C"), QString::fromLatin1(finder::kSearchBatch)});
    });
    if (failure) {
        messages_.show(this, QStringLiteral("The search for databases cannot be started: %1").arg(*failure));
        return;
    }
    viewer::Form2* form = loadForm2();
    form->List1->setVisible(true);
    form->Command2->setVisible(true);
    form->List1->clear();
}

// "View List of MS Access DataBases": adds the paths of the search's listing to the found list.
void Form1::viewListing()
{
    QStringList found;
    if (const std::optional<QString> failure = searchFailure([&] { found = finder::readListing(); })) {
        messages_.show(form2_, QStringLiteral("The list of databases cannot be read: %1").arg(*failure));
        return;
    }
    if (form2_)
        form2_->List1->addItems(found);
}

// A path taken from the found list is listed, then the secondary window goes.
void Form1::takeFoundPath(const QString& path)
{
    Text2->setText(path);
    KOVA_TABLES();
    unloadForm2();
}

void Form1::selectMdb()
{
    CommonDialog1.showOpen(this);
    Text2->setText(CommonDialog1.fileName());
    KOVA_TABLES();
}

void Form1::exitProgram()
{
    close();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, the secondary window with it.
    event->accept();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    QCoreApplication::exit(0);
}

} // namespace kova::app
