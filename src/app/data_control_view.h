#pragma once
// The data control as a control of the main window: it holds the database name, the record
// source and the open record set, and shows a caption like any control, though in this window
// it lies beneath the table list and is never seen.

#include "platform/dao/data_control.h"

#include <QFrame>

class QLabel;

namespace kova::app {

class DataControlView : public QFrame {
    Q_OBJECT
public:
    DataControlView(const QString& caption, QWidget* parent);
    QString caption() const;
    dao::DataControl control;

private:
    QLabel* caption_;
};

} // namespace kova::app
