#include "app/table_design_dialog.h"

#include "app/field_type_name.h"
#include "platform/dao/field_type.h"
#include "platform/gui/caption_button.h"
#include "platform/gui/controls.h"
#include "viewer/value_text.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kova::app {
namespace {

// A column grows to its longest text up to this width; longer texts are cut off with "…" and
// the column can be widened by hand. A description may be thousands of characters long.
constexpr int kMaxColumnWidth = 320;

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Access compares table names without regard to case.
bool sameTable(const std::string& name, const QString& table)
{
    return QString::compare(text(name), table, Qt::CaseInsensitive) == 0;
}

// The text of property `name` (names compare without regard to case, as Access's do); empty
// when the field has none.
QString propertyText(const dao::Properties& properties, std::string_view name)
{
    for (const dao::Property& property : properties)
        if (sameName(property.name, name))
            return text(viewer::valueText(dao::kText, property.value));
    return {};
}

QString sizeText(const dao::FieldDesign& field)
{
    if (field.type == dao::kDecimal || field.type == dao::kComplexDecimal)
        return QStringLiteral("Precision %1, Scale %2").arg(field.precision).arg(field.scale);
    return field.size > 0 ? QString::number(field.size) : QString();
}

QString joined(const QStringList& parts)
{
    return parts.join(QStringLiteral(", "));
}

QString indexColumnsText(const std::vector<dao::IndexColumn>& columns)
{
    QStringList parts;
    for (const dao::IndexColumn& column : columns)
        parts << (column.descending ? text(column.name) + QStringLiteral(" (descending)") : text(column.name));
    return joined(parts);
}

QString referenceText(const std::optional<dao::IndexReference>& reference)
{
    if (!reference)
        return {};
    return QStringLiteral("%1, index %2").arg(text(reference->table), text(reference->index));
}

// "Customers (ID, Region)"
QString relationSideText(const std::string& table, const std::vector<std::string>& fields)
{
    QStringList names;
    for (const std::string& field : fields)
        names << text(field);
    return names.isEmpty() ? text(table) : QStringLiteral("%1 (%2)").arg(text(table), joined(names));
}

QString cascadesText(const dao::Relation& relation)
{
    QStringList cascades;
    if (relation.cascadeUpdates)
        cascades << QStringLiteral("Updates");
    if (relation.cascadeDeletes)
        cascades << QStringLiteral("Deletes");
    if (relation.cascadeNull)
        cascades << QStringLiteral("Set Null");
    return joined(cascades);
}

QString joinText(dao::JoinKind join)
{
    switch (join) {
    case dao::JoinKind::LeftOuter: return QStringLiteral("Left outer");
    case dao::JoinKind::RightOuter: return QStringLiteral("Right outer");
    case dao::JoinKind::Inner: break;
    }
    return QStringLiteral("Inner");
}

// A list of the dialog. With the focus and no rows, it shows a focus frame where the first row
// goes; styles draw none in an empty view, and most tables have no relationships.
class DesignList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QTreeWidget::paintEvent(event);
        gui::paintFocusWithoutRows(*this);
    }
};

QTreeWidget* newList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new DesignList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setTabKeyNavigation(false); // Tab leaves the list
    return list;
}

void addRow(QTreeWidget* list, const QStringList& cells)
{
    new QTreeWidgetItem(list, cells);
}

// Widens the columns to their texts, within kMaxColumnWidth, and makes the first row current so
// that the arrow keys move from there; it is selected once the list has the focus.
void finish(QTreeWidget* list)
{
    for (int column = 0; column < list->columnCount(); ++column) {
        list->resizeColumnToContents(column);
        list->setColumnWidth(column, std::min(list->columnWidth(column), kMaxColumnWidth));
    }
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

QLabel* newErrorLabel(QWidget* parent, const char* name, bool inTabOrder)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // the error quotes names from the file
    label->setWordWrap(true);
    label->setTextInteractionFlags(inTabOrder ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::TextSelectableByMouse);
    label->setFocusPolicy(inTabOrder ? Qt::StrongFocus : Qt::NoFocus);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setVisible(false);
    return label;
}

QLabel* newCaption(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy); // Alt and the underlined letter go to the list
    return label;
}

// Shows `error` in place of `list` when there is one; gives the widget that takes the list's place.
QWidget* showPart(QTreeWidget* list, QLabel* errorLabel, const QString& prefix, const std::string& error)
{
    if (error.empty())
        return list;
    list->setVisible(false);
    errorLabel->setText(prefix + text(error));
    errorLabel->setVisible(true);
    return errorLabel;
}

// A window title shows "[*]" only doubled: alone it marks where a modified window shows "*".
QString titleText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

TableDesignDialog::TableDesignDialog(const QString& table, const dao::TableDesign& design,
                                     const dao::Relations& relations, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TableDesign"));
    setWindowTitle(titleText(QStringLiteral("Table design: %1").arg(table)));
    setModal(false);

    fields = newList(this, "fields",
                     {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Required"),
                      QStringLiteral("Default value"), QStringLiteral("Description")});
    for (const dao::FieldDesign& field : design.fields)
        addRow(fields, {text(field.name), text(fieldTypeText(field)), sizeText(field), yesNo(field.required),
                        propertyText(field.properties, "DefaultValue"), propertyText(field.properties, "Description")});
    finish(fields);
    propertiesError = newErrorLabel(this, "propertiesError", false);
    if (!design.propertiesError.empty()) {
        propertiesError->setText(QStringLiteral("The properties cannot be read: ") + text(design.propertiesError));
        propertiesError->setVisible(true);
    }

    indexes = newList(this, "indexes",
                      {QStringLiteral("Name"), QStringLiteral("Primary key"), QStringLiteral("Unique"),
                       QStringLiteral("Ignore nulls"), QStringLiteral("Columns"), QStringLiteral("References")});
    for (const dao::IndexDesign& index : design.indexes)
        addRow(indexes, {text(index.name), yesNo(index.primaryKey), yesNo(index.unique), yesNo(index.ignoreNulls),
                         indexColumnsText(index.columns), referenceText(index.references)});
    finish(indexes);
    indexesError = newErrorLabel(this, "indexesError", true);
    QWidget* indexesPart = showPart(indexes, indexesError, QStringLiteral("The indexes cannot be read: "),
                                    design.indexesError);

    relationships = newList(this, "relationships",
                            {QStringLiteral("Name"), QStringLiteral("Primary table"), QStringLiteral("Related table"),
                             QStringLiteral("Kind"), QStringLiteral("Enforced"), QStringLiteral("Cascades"),
                             QStringLiteral("Join")});
    for (const dao::Relation& relation : relations.relations) {
        if (!sameTable(relation.table, table) && !sameTable(relation.foreignTable, table))
            continue;
        addRow(relationships, {text(relation.name), relationSideText(relation.table, relation.fields),
                               relationSideText(relation.foreignTable, relation.foreignFields),
                               relation.oneToOne ? QStringLiteral("One-to-one") : QStringLiteral("One-to-many"),
                               yesNo(relation.enforced), cascadesText(relation), joinText(relation.join)});
    }
    finish(relationships);
    relationsError = newErrorLabel(this, "relationsError", true);
    QWidget* relationsPart = showPart(relationships, relationsError,
                                      QStringLiteral("The relationships cannot be read: "), relations.error);

    // Close is no default button: Enter in a list does not close the dialog, and the style's mark
    // of a default button would look like the focus.
    auto* buttons = new QDialogButtonBox(this);
    closeButton = new gui::CaptionButton(this);
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setText(QStringLiteral("Close"));
    closeButton->setAutoDefault(false);
    buttons->addButton(closeButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(newCaption(this, "&Fields", fields));
    layout->addWidget(propertiesError);
    layout->addWidget(fields, 3);
    layout->addWidget(newCaption(this, "&Indexes", indexesPart));
    layout->addWidget(indexes, 2);
    layout->addWidget(indexesError);
    layout->addWidget(newCaption(this, "&Relationships", relationsPart));
    layout->addWidget(relationships, 2);
    layout->addWidget(relationsError);
    layout->addWidget(buttons);

    for (QTreeWidget* list : {fields, indexes, relationships})
        list->installEventFilter(this);
    setTabOrder(fields, indexesPart);
    setTabOrder(indexesPart, relationsPart);
    setTabOrder(relationsPart, closeButton);
    resize(780, 560);
    fields->setFocus(); // taken when the dialog first becomes active
}

// Only the list that has the focus shows its current row selected, so that the selection shows
// where the keyboard acts: the style marks the focus itself too faintly on a selected row.
bool TableDesignDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QTreeWidget*>(watched);
    if (list && event->type() == QEvent::FocusIn && list->currentItem())
        list->currentItem()->setSelected(true);
    else if (list && event->type() == QEvent::FocusOut)
        list->clearSelection();
    return QDialog::eventFilter(watched, event);
}

} // namespace kova::app
