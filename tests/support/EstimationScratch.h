#pragma once

// What the tests of the estimation run and its record share: a scratch root
// with a project directory and an engine directory holding the stand-in
// engine, the record pointed at them, and the six panes a run reads and
// fills. A test class inherits it and calls setUpScratch/tearDownScratch
// from its init/cleanup.

#include "EngineDirectory.h"
#include "MemoryTextPane.h"
#include "QuietRun.h"
#include "estimation/EstimationRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct EstimationScratch {
    std::unique_ptr<QTemporaryDir> root_;
    QString engineDir_;
    QString projectDir_;
    QString startDir_;
    MemoryTextPane data_, model_, parameters_, report_, log_, statistics_;
    RecordingPages pages_;

    QString engineFile(const QString &name) const { return engineDir_ + "/" + name; }
    QString projectFile(const QString &name) const { return projectDir_ + "/" + name; }

    // A step that fails fails the calling test.
    void setUpScratch(const QByteArray &data, const QByteArray &model, const QByteArray &parameters)
    {
        startDir_ = QDir::currentPath();
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        engineDir_ = root_->path() + "/engine";
        projectDir_ = root_->path() + "/project";
        QVERIFY(QDir().mkpath(projectDir_));
        makeEngineDirectory(engineDir_);
        Init = TInit();
        pointRecordAtEngine(root_->path(), projectDir_, engineDir_);

        data_ = MemoryTextPane(data);
        model_ = MemoryTextPane(model);
        parameters_ = MemoryTextPane(parameters);
        report_ = MemoryTextPane("\r\n");
        log_ = MemoryTextPane("\r\n");
        statistics_ = MemoryTextPane();
        pages_.front = -1;
    }

    void tearDownScratch()
    {
        QDir::setCurrent(startDir_);
        root_.reset();
    }

    void runEstimation(const EngineWatch &watch = waitQuietly)
    {
        ::runEstimation({data_, model_, parameters_, report_, log_, statistics_}, pages_, watch, heldNowhere);
    }
};
