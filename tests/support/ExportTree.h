#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace jg::test {

// A temporary folder and the means to lay out an export in it, hostile parts
// included: links, FIFOs, sockets and names that are not UTF-8. Paths are
// relative to the folder.
class ExportTree {
public:
    ExportTree();

    // The folder with its own links resolved, as the readers' results name it.
    QString path(const QString& relative = {}) const;

    // A file with `contents`, its folders made as needed.
    void file(const QString& relative, const QByteArray& contents = "x") const;
    void folder(const QString& relative) const;
    void link(const QString& relative, const QString& target) const;
    void fifo(const QString& relative) const;
    void socket(const QString& relative) const;
    // A file in the folder `relative` whose name is the raw bytes `name`.
    void rawNamedFile(const QString& relative, const QByteArray& name) const;

private:
    QTemporaryDir m_folder;
};

} // namespace jg::test
