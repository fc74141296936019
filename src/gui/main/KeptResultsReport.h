#pragma once

#include <QSet>
#include <QtGlobal>

namespace orvane {

class CallListQuery;
class KeptResults;

// Tells the counsellor what became of results kept in the file: one whose
// call no longer exists is shown whole, put on the clipboard and dropped;
// a damaged file moved aside, or a change that could not be written, is said
// once.
class KeptResultsReport final {
public:
    explicit KeptResultsReport(KeptResults& kept) : m_kept(kept) {}

    // The kept result of a call that is gone. Asked again while its box is
    // open (a re-read under the box), it is not shown twice.
    void reportGone(qint64 id);
    // Every kept result whose call the open list of all calls lacks.
    void reportGoneFrom(const CallListQuery& allCalls);
    // What the file's last load or change could not do.
    void reportFile();

private:
    KeptResults& m_kept;
    QSet<qint64> m_showing;
};

} // namespace orvane
