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
// costs no system call, a seek inside the buffered bytes no read either, and the
// objects of a file read in order come from one read per buffer.
class XFileStream : public std::istream {
 public:
  static constexpr size_t BufferSize = 8192;
  static constexpr size_t FirstReadSize = 1024;  // the first read after a seek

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

 private:
  class Buffer : public std::streambuf {
   public:
    ~Buffer() override;
    bool Open(const std::string& name);
    bool IsOpen() const { return m_Fd >= 0; }
    bool Close();

   protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* dest, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

   private:
    // File position of the next byte to read.
    uint64_t Position() const { return m_Start + uint64_t(gptr() - eback()); }
    // Empties the buffer; the next read starts at the position.
    void Restart(uint64_t position);
    // One positioned read, retried when a signal interrupts it; -1 on an error.
    long ReadAt(char* dest, size_t n, uint64_t position);

    int m_Fd = -1;
    char* m_Data = nullptr;  // BufferSize bytes, allocated at the first open, kept
    uint64_t m_Start = 0;    // file position of the first buffered byte
    bool m_Sought = false;   // no read since the last seek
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
