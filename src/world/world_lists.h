// The world lists: intrusive doubly linked lists threaded through link fields of the world
// objects themselves, so joining and leaving a list never allocates. Each list knows which
// pair of link fields it uses; an object is a member exactly when it is the head or has a
// previous link.
//
// The object manager owns the lists' meaning (what is placed, alive, lit, animated); this
// header only holds them and their three operations.
#pragma once
#include <cstdint>

template <typename T>
struct ObjList {
    T* head = nullptr;
    T* tail = nullptr;
    int32_t count = 0;
};

template <typename T, T* T::*Next, T* T::*Prev>
struct ListOps {
    static bool Contains(const ObjList<T>& list, const T* item) {
        return item && (list.head == item || item->*Prev != nullptr);
    }
    static void PushFront(ObjList<T>& list, T* item) {
        item->*Prev = nullptr;
        item->*Next = list.head;
        if (list.head) list.head->*Prev = item;
        list.head = item;
        if (!list.tail) list.tail = item;
        ++list.count;
    }
    static void Append(ObjList<T>& list, T* item) {
        item->*Next = nullptr;
        item->*Prev = list.tail;
        if (list.tail) list.tail->*Next = item;
        list.tail = item;
        if (!list.head) list.head = item;
        ++list.count;
    }
    // Unlinks a member; a non-member is left alone (false).
    static bool Remove(ObjList<T>& list, T* item) {
        if (!Contains(list, item)) return false;
        if (item->*Prev)
            item->*Prev->*Next = item->*Next;
        else
            list.head = item->*Next;
        if (item->*Next)
            item->*Next->*Prev = item->*Prev;
        else
            list.tail = item->*Prev;
        item->*Next = nullptr;
        item->*Prev = nullptr;
        --list.count;
        return true;
    }
};
