// Pooled input files. An XFile names a file and borrows an input stream from the
// process-wide pool (XFileManager, 128 streams) whenever it is used. When the pool is
// full, the stream of the file opened longest ago is closed and lent to the new file;
// the evicted XFile silently opens its file again the next time it is used, at the
// start of the file, so users seek before every read.
//
// Locking: the pool's list and its lending of streams have one lock of their own,
// taken only to open, close or evict. Each XFile has its own lock, which pins its
// stream: Seek, Read, Good and Stream take it, and a reader that works directly on the
// stream that Stream returns (a seek followed by reads, byte-order reads) holds an
// XFileLock on that file for the whole sequence. Eviction never takes the stream of a
// file whose lock another thread holds, so two threads reading two files never wait
// for each other, and a seek-and-read sequence is never cut by another thread.
#pragma once

#include <cstdint>
#include <ios>
#include <istream>
#include <list>
#include <mutex>
#include <string>

class XFileManager;

// The input stream that the pool lends: a seekable binary stream over a file
// descriptor. It reads with positioned reads into a buffer of its own, so that a seek
// costs no system call.
//
// Which bytes a seek may take from the buffer:
//   - outside an XFileReadAhead, like a file stream, a seek drops the buffered bytes, so
//     that a file rewritten under an open reader is read as it is now from the next
//     seek on; the first read after it is short (FirstReadSize), since most readers seek
//     to take a few values of one object;
//   - inside an XFileReadAhead on the reading thread, a seek that lands among the bytes
//     fetched during that same scope takes them from the buffer. Bytes fetched before
//     the scope began, or by another thread's scope, are never used after a seek.
//
// Read sizes follow the way the file is read:
//   - in a scope, after a seek elsewhere, the read takes the BlockSize block that holds
//     the position (and the next one when the position lies in its second half);
//   - while the reading goes on forward (reads running off the end of the buffer, and in
//     a scope seeks landing in it or just past it), each read is twice the last, up to
//     MaxBufferSize, so that loading the objects of a file in order makes one read per
//     MaxBufferSize bytes rather than one per object;
//   - a reader that takes less than half of what a read gave (objects far apart) has
//     the next read halved, down to one block.
// A read at least as large as the next fill goes straight into the destination. A
// stream holds at most MaxBufferSize bytes (the pool's 128 streams 32 MB at worst);
// closing it gives a grown buffer back.
class XFileStream : public std::istream {
 public:
  static constexpr size_t BufferSize = 8192;                  // the buffer of a stream opened
  static constexpr size_t FirstReadSize = 1024;               // after a seek outside a scope
  static constexpr size_t BlockSize = 4096;                   // after a seek elsewhere in one
  static constexpr size_t MaxBufferSize = size_t(256) << 10;  // the longest read-ahead

  // The positioned reads made since the file was opened, the bytes they gave, and the
  // largest read into the buffer (reads straight into a caller's memory left out).
  struct Counts {
    uint64_t Reads = 0;
    uint64_t Bytes = 0;
    uint64_t LargestFill = 0;
  };

  XFileStream();
  ~XFileStream() override;
  XFileStream(const XFileStream&) = delete;
  XFileStream& operator=(const XFileStream&) = delete;

  // Opens the file for reading at its start; false when it cannot be opened. The
  // stream's state is left as it was: the caller clears it.
  bool Open(const std::string& name);
  bool IsOpen() const { return m_Buffer.IsOpen(); }
  // Closes the file; a failed close sets the fail state.
  void Close();
  Counts ReadCounts() const { return m_Buffer.ReadCounts(); }

 private:
  class Buffer : public std::streambuf {
   public:
    ~Buffer() override;
    bool Open(const std::string& name);
    bool IsOpen() const { return m_Fd >= 0; }
    bool Close();
    Counts ReadCounts() const { return m_Counts; }

   protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* dest, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

   private:
    // How the next fill of the buffer is sized.
    enum class Fill {
      Forward,  // NextForward() bytes from the position
      Block,    // the aligned block that holds the position
      Short,    // FirstReadSize bytes from the position
    };

    // File position of the next byte to read, and of the byte after the buffered ones.
    uint64_t Position() const { return m_Start + uint64_t(gptr() - eback()); }
    uint64_t End() const { return m_Start + uint64_t(egptr() - eback()); }
    // Empties the buffer; the next read starts at the position.
    void Restart(uint64_t position);
    // Moves to the position: among the buffered bytes when the seek may use them, or
    // the buffer is emptied and the next fill chosen from where the position lies.
    void MoveTo(uint64_t position);
    // The size of the next read when the reading goes on forward from the buffer.
    size_t NextForward() const;
    // Room for n bytes in the buffer, grown when it is smaller; what it can hold when
    // no larger one can be had. Empties the buffer.
    size_t Reserve(size_t n);
    // One positioned read, retried when a signal interrupts it; -1 on an error.
    long ReadAt(char* dest, size_t n, uint64_t position);

    int m_Fd = -1;
    char* m_Data = nullptr;  // m_Capacity bytes: BufferSize from the open, grown on demand
    size_t m_Capacity = 0;
    uint64_t m_Start = 0;        // file position of the first buffered byte
    Fill m_Fill = Fill::Short;   // how the next fill after a move is sized
    size_t m_Next = BufferSize;  // the size of the next read going on forward
    uint64_t m_Scope = 0;        // the read-ahead scope the buffered bytes were read in
    size_t m_Asked = 0;          // bytes the last fill asked from the position on, or 0
    size_t m_Given = 0;          // bytes it gave from the position on
    char* m_Mark = nullptr;      // where the reader stood after its last move
    size_t m_Used = 0;           // bytes the reader took from the buffer before that move
    Counts m_Counts;
  };

  Buffer m_Buffer;
};

class XFile {
 public:
  XFile() = default;
  // Stores the name and the mode; opens nothing.
  XFile(const char* name, std::ios_base::openmode mode);
  virtual ~XFile();

  // A pooled stream belongs to one file at a time.
  XFile(const XFile&) = delete;
  XFile& operator=(const XFile&) = delete;

  // Stores the name and the mode (the read flag is always added) and opens the file
  // through the pool; true when the stream is open and good.
  bool Open(const char* name, std::ios_base::openmode mode = std::ios::in | std::ios::binary);
  // The file's stream when it is good; otherwise the file is opened again (at its
  // start) and its stream returned, or null when that fails. Use it under an XFileLock
  // on this file and do not keep the pointer past that lock.
  std::istream* Stream();
  // The file holds a stream and its state is good. Reopens nothing.
  bool Good();
  // Seeks to the absolute position; whether the stream is good afterwards.
  bool Seek(uint64_t position);
  // Reads up to n bytes; the number actually read, 0 when no stream can be had.
  int Read(char* buffer, int n);
  // Gives the stream back to the pool.
  void Close();

  const std::string& Name() const { return m_strName; }

 private:
  friend class XFileManager;
  friend class XFileLock;

  std::string m_strName;
  XFileStream* m_Stream = nullptr;  // lent by the pool, never owned
  std::ios_base::openmode m_Mode = std::ios_base::openmode();
  // Pins the stream and guards the fields above. Recursive, so that Seek and Read
  // inside a caller's XFileLock take it again.
  std::recursive_mutex m_Mutex;
};

class XFileManager {
 public:
  static constexpr int Capacity = 128;

  XFileManager();
  virtual ~XFileManager();
  XFileManager(const XFileManager&) = delete;
  XFileManager& operator=(const XFileManager&) = delete;

  // The one pool of the process, built before main runs and destroyed at exit.
  static XFileManager& Pool();

  // Opens the file on a stream of the pool (its own when it still holds one, else a
  // free one, evicting the file opened longest ago whose stream no other thread is
  // using when the pool is full). False when the file cannot be opened or no stream can
  // be had; the file is then not listed.
  bool Open(XFile* file);
  // Closes the file's stream, if any, and removes the file's entry.
  void Close(XFile* file);
  // A stream that is not lent, or null; evicts first when the pool is full. The stream
  // is not marked as lent: Open does that.
  XFileStream* FreeStream();

 private:
  XFileStream* FreeStreamLocked();
  void Release(XFileStream* stream);

  std::mutex m_Mutex;         // guards the list and the lent flags
  std::list<XFile*> m_Files;  // one entry per file holding a stream, last opened first
  XFileStream m_Streams[Capacity];
  bool m_Lent[Capacity] = {};  // the stream belongs to a file
};

// Holds a file's lock for its lifetime: wrap every seek-and-read sequence on a pooled
// stream in one. The file keeps its stream meanwhile; other files are not held up.
class XFileLock {
 public:
  explicit XFileLock(XFile& file) : m_Lock(file.m_Mutex) {}

 private:
  std::lock_guard<std::recursive_mutex> m_Lock;
};

// While one lives, the pooled streams that this thread reads keep the bytes they fetch
// across its seeks: a reader going through many objects of files in order (a drawing
// pass) takes them from a few large reads instead of one read per object. The reader
// accepts that a file rewritten during the scope may give bytes fetched earlier in it;
// bytes fetched before the scope are never used after a seek. Scopes nest: the
// outermost one counts.
class XFileReadAhead {
 public:
  XFileReadAhead();
  ~XFileReadAhead();
  XFileReadAhead(const XFileReadAhead&) = delete;
  XFileReadAhead& operator=(const XFileReadAhead&) = delete;

  // The scope of this thread, or 0 outside any.
  static uint64_t Current();

 private:
  bool m_Outermost = false;
};
