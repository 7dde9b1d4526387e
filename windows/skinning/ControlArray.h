#pragma once

#include <QPointer>

#include <map>

// A run-time control array: elements are numbered from 1 (0 is the design-time element, never
// used), a new element takes UBound + 1, and unloading an element leaves a hole.
template <class T>
class ControlArray
{
public:
    // The highest loaded index, 0 when none is loaded.
    int UBound() const
    {
        const_cast<ControlArray*>(this)->dropDestroyed();
        return m_items.empty() ? 0 : m_items.rbegin()->first;
    }
    // Takes the control as the next element and returns its index.
    int Load(T* control)
    {
        const int k = UBound() + 1;
        m_items[k] = control;
        return k;
    }
    // Element k, or nullptr when it is not loaded.
    T* at(int k) const
    {
        const auto it = m_items.find(k);
        return it == m_items.end() ? nullptr : it->second.data();
    }
    // Hides element k and lets it go once control returns to the event loop; nothing for a hole.
    void Unload(int k)
    {
        const auto it = m_items.find(k);
        if (it == m_items.end()) {
            return;
        }
        if (T* control = it->second.data()) {
            control->hide();
            control->deleteLater();
        }
        m_items.erase(it);
    }
    void UnloadAll()
    {
        while (UBound() > 0) {
            Unload(UBound());
        }
    }
    int count() const
    {
        const_cast<ControlArray*>(this)->dropDestroyed();
        return static_cast<int>(m_items.size());
    }

private:
    void dropDestroyed()
    {
        for (auto it = m_items.begin(); it != m_items.end();) {
            it = it->second.isNull() ? m_items.erase(it) : std::next(it);
        }
    }

    std::map<int, QPointer<T>> m_items;
};
