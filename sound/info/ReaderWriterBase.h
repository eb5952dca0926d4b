#pragma once
// The part that the reader side and the writer side of a sound document object share: the
// context of the read or write in progress, set by the chunk walk for the duration of one
// call. Used by the thread that runs that call.

namespace OVN::SND {

class SoundFileContext;

class ReaderWriterBase {
public:
    virtual ~ReaderWriterBase() = default;

    // The read or write in progress; null outside one.
    SoundFileContext* context() const { return m_context; }

private:
    friend class SoundFileContext;
    SoundFileContext* m_context = nullptr;
};

} // namespace OVN::SND
