#pragma once
// The secondary window. In viewer mode it shows the field names and values of one record with a
// top row to step through the records; in list mode the found list covers the field text box,
// with its button below. It is loaded on demand and deleted when unloaded, so every load starts
// from the controls' first texts and settings.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace kova::gui {
class MessageBox;
}

namespace kova::viewer {

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(gui::MessageBox& messages);

    // Controls, in the order the window creates them.
    QScrollBar* HScroll1;
    QPushButton* Command2;  // "View List of MS Access DataBases"
    QListWidget* List1;     // found list
    QLineEdit* Text3;       // record count box
    QPushButton* Command1;  // "Next"
    QLineEdit* Text2;       // record number box
    QPlainTextEdit* Text1;  // field text box
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label1;         // heading label

    // The field text box's text, its lines separated by CR LF.
    QString fieldText() const;

    // Sets the scroll bar's maximum without counting it as a move of the bar.
    void setScrollMaximum(int maximum);

signals:
    // "Next" or the scroll bar asks for a record: the record number box's number plus one.
    void recordRequested(double number);
    // "View List of MS Access DataBases" was pressed.
    void listingRequested();
    // A path of the found list was taken.
    void foundPathTaken(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    void scrolled(int value);

    gui::MessageBox& messages_;
    bool settingMaximum_ = false;
};

// The record number box's text as a number; false when it does not hold one.
bool readRecordNumber(const QString& text, double& number);

} // namespace kova::viewer
