#pragma once
// A small least-recently-used map from statement key to prepared statement.
#include <QHash>
#include <QString>
#include <list>
#include <utility>

namespace appserver {

template <class Statement> class StatementCache {
public:
    explicit StatementCache(int capacity) : m_capacity(capacity) {}

    // The statement of the key, now the most recently used; null when not cached.
    Statement* Find(const QString& key) {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, it.value());
        return &it.value()->second;
    }

    // Stores a new statement; when full, the least recently used one is handed to evict first.
    template <class Evict> Statement& Insert(const QString& key, Statement statement, Evict evict) {
        if (int(m_entries.size()) >= m_capacity) {
            auto& oldest = m_entries.back();
            evict(oldest.second);
            m_index.remove(oldest.first);
            m_entries.pop_back();
        }
        m_entries.emplace_front(key, std::move(statement));
        m_index.insert(key, m_entries.begin());
        return m_entries.front().second;
    }

    void Remove(const QString& key) {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return;
        m_entries.erase(it.value());
        m_index.erase(it);
    }

    void Clear() {
        m_entries.clear();
        m_index.clear();
    }

private:
    using Entry = std::pair<QString, Statement>;
    int m_capacity;
    std::list<Entry> m_entries;
    QHash<QString, typename std::list<Entry>::iterator> m_index;
};

} // namespace appserver
