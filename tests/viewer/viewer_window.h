#pragma once
// The main window and its record viewer on the offscreen platform, over a database on a scratch
// drive C, for the tests of the viewer's windows.

#include "app/form1.h"
#include "support/built_program.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kova::viewer {

class ViewerWindow : public ::testing::Test {
protected:
    // The main window after listing `fixtureName`, copied to drive C.
    app::Form1& listed(const std::string& fixtureName)
    {
        path_ = drive.copy(fixtureName, "db/" + std::filesystem::path(fixtureName).filename().string());
        form_ = std::make_unique<app::Form1>(QString(), messages, dialog);
        form_->Text2->setText(QString::fromStdString(path_.string()));
        form_->KOVA_TABLES();
        return *form_;
    }
    // A click on the table list entry of `table`.
    void click(const QString& table)
    {
        QListWidget* list = form_->List2;
        const auto found = list->findItems(":   " + table, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1) << table.toStdString();
        const QRect place = list->visualItemRect(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }
    Form2& viewer()
    {
        Form2* form = form_->form2();
        EXPECT_NE(form, nullptr);
        return *form;
    }
    QString fieldText() { return viewer().fieldText(); }
    // What kova-list prints for the same record, without its final newline, with its line
    // breaks as the text box keeps them: every break inside a value becomes CR LF too.
    QString kovaList(const QString& table, const QString& record)
    {
        QProcess list;
        list.start(QString::fromUtf8(kova::test::builtProgram("kova-list")), {QString::fromStdString(path_.string()), table, record});
        EXPECT_TRUE(list.waitForFinished(60000)) << "kova-list did not finish";
        QString out = QString::fromUtf8(list.readAllStandardOutput());
        out.chop(1);
        // kova-list writes a line break inside a value escaped; the window shows it as a line end.
        out.replace("\\x0d", "\r").replace("\\x0a", "\n");
        return out.replace("\r\n", "\n").replace("\n", "\r\n");
    }
    void TearDown() override
    {
        if (form_)
            form_->unloadForm2();
        QTest::qWait(1); // lets the unloaded window go
    }

    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    std::unique_ptr<app::Form1> form_;
    std::filesystem::path path_;
};

} // namespace kova::viewer
