#pragma once

#include <QtGlobal>

#include <vector>

namespace orvane {

// Which calls of the list are new: those a re-run brought that the answer
// before it lacked. A call stays new until it is unmarked (it became the
// current record) or leaves the list; an opening marks none.
class NewCallMarks final {
public:
    // A list opened (or opened again): its Ids, in any order; nothing is new.
    void open(std::vector<qint64> ids);
    // The same list re-run: its Ids, in any order. Returns how many calls it
    // marked new.
    qsizetype rerun(std::vector<qint64> ids);
    void unmark(qint64 id);

    [[nodiscard]] bool isNew(qint64 id) const;
    [[nodiscard]] bool anyNew() const noexcept { return !m_new.empty(); }
    // Whether the list holds the call.
    [[nodiscard]] bool lists(qint64 id) const;

private:
    std::vector<qint64> m_listed; // sorted
    std::vector<qint64> m_new;    // sorted
};

} // namespace orvane
