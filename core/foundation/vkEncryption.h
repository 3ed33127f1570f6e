// Block-cipher streams (XTEA), password keys, enciphered short texts, hex and
// Base64, and raw binary file helpers.
#pragma once

#include <wx/stream.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

class wxString;

// Enciphered stream layout (what tcXTEAOutputStream writes):
//
//   offset  size   content
//   0       8 * n  the plaintext in 8-byte blocks, each enciphered on its
//                  own; the last one completed with filler bytes
//   8 * n   8      only with the trailer: one enciphered block whose byte 3
//                  is the padding count's high byte (0) and byte 6 its low
//                  byte; the other bytes are filler
//
// The padding count is 8 - (length % 8), or 0 when the length is a multiple
// of 8; the plaintext length is the trailer's offset minus it. Without the
// trailer a reader cannot tell the filler of the last block from data.

// teInvalidKeyError: the trailer did not decipher to a valid padding count,
// which means a wrong password or a file not of this format.
class teInvalidKeyError : public std::exception
{
public:
    const char* what() const noexcept override { return "invalid key"; }
};

// tcEncryptedInputStream deciphers a block cipher's output as it is read;
// the source is not owned.
class tcEncryptedInputStream : public wxFilterInputStream
{
public:
    tcEncryptedInputStream(wxInputStream* pSource, bool bTrailer, int nBlockSize);
    ~tcEncryptedInputStream() override;

    using wxFilterInputStream::Read;
    // True while this stream has met no error of its own.
    bool IsOk() const override;
    // The source's length, trailer and filler included.
    wxFileOffset GetLength() const override;
    bool IsSeekable() const override { return false; }
    // Delivers up to nSize plaintext bytes, fewer only at the end of the
    // plaintext; LastRead tells how many.
    wxInputStream& Read(void* pBuffer, size_t nSize) override;
    size_t LastRead() const override;
    bool Eof() const override;
    // Plaintext offsets from the start only.
    wxFileOffset SeekI(wxFileOffset nPos, wxSeekMode eMode = wxFromStart) override;

    // Deciphers one block in place.
    virtual void DecryptBlock(unsigned char* pBlock) = 0;

protected:
    size_t OnSysRead(void* pBuffer, size_t nSize) override;
    // Reads and deciphers the trailer; throws teInvalidKeyError. Called by
    // the derived constructor once its key is in place.
    void ReadTrailer();

    bool m_bTrailer;
    wxFileOffset m_nPlainLength;
    wxFileOffset m_nPosition;
    wxInputStream* m_pSource;
    // Deciphered bytes not yet delivered, followed by m_nRaw bytes of an
    // incomplete block the source has delivered so far.
    size_t m_nBuffered;
    size_t m_nRaw;
    std::vector<unsigned char> m_aBuffer;
    int m_nBlockSize;
    size_t m_nLastRead;
    bool m_bError;

private:
    void FillBuffer(size_t nWanted);
};

// tcEncryptedOutputStream enciphers everything written through it; the
// destination is not owned and not closed.
class tcEncryptedOutputStream : public wxFilterOutputStream
{
public:
    tcEncryptedOutputStream(wxOutputStream* pDestination, bool bTrailer, int nBlockSize);
    ~tcEncryptedOutputStream() override;

    using wxFilterOutputStream::Write;
    // True while the destination is usable.
    bool IsOk() const override;
    wxFileOffset GetLength() const override;
    bool IsSeekable() const override { return false; }
    wxOutputStream& Write(const void* pBuffer, size_t nSize) override;
    size_t LastWrite() const override;

    // Enciphers the block buffer in place.
    virtual void EncryptBlock(unsigned char* pBlock) = 0;

protected:
    // Writes the last block and the trailer; the derived destructor calls it
    // while its cipher still exists. A second call does nothing.
    void Finish();

    bool m_bTrailer;
    size_t m_nLastWrite;
    wxOutputStream* m_pDestination;
    int m_nPending;
    std::vector<unsigned char> m_aBlock;
    int m_nBlockSize;
    bool m_bFinished;
};

// tcXTEAInputStream reads a stream written by tcXTEAOutputStream with the
// same key. With bTrailer the source must be seekable; the constructor
// throws teInvalidKeyError when the trailer does not fit the key.
class tcXTEAInputStream : public tcEncryptedInputStream
{
public:
    tcXTEAInputStream(wxInputStream* pSource, const unsigned char* pKey16, bool bTrailer);
    wxFileOffset SeekI(wxFileOffset nPos, wxSeekMode eMode = wxFromStart) override;
    void DecryptBlock(unsigned char* pBlock) override;
    // Changes the key words in place; n must not be 0.
    void modkey(int n);

private:
    uint32_t m_uCycles;
    uint32_t m_aKey[4];
};

// tcXTEAOutputStream enciphers with XTEA; destroying it writes the last
// block and, with bTrailer, the trailer.
class tcXTEAOutputStream : public tcEncryptedOutputStream
{
public:
    tcXTEAOutputStream(wxOutputStream* pDestination, const unsigned char* pKey16, bool bTrailer);
    ~tcXTEAOutputStream() override;
    void EncryptBlock(unsigned char* pBlock) override;
    // Changes the key words in place; n must not be 0.
    void modkey(int n);

private:
    uint32_t m_uCycles;
    uint32_t m_aKey[4];
};

// One block (two words) in place, with the given number of cycles.
void xtea_encipher(uint32_t* pV, const uint32_t* pKey, unsigned uCycles);
void xtea_decipher(uint32_t* pV, const uint32_t* pKey, unsigned uCycles);

// Enciphers a whole file; the destination is replaced only when every byte
// was written. False when the source cannot be read or the destination not
// written.
bool tEncryptFile(const wxString& sSource, const wxString& sDestination, const unsigned* pKey,
                  bool bTrailer);

// Mixes the password into the four key words; an empty one changes nothing.
void GenerateKeyFromPassword(const wxString& sPassword, unsigned* pKey);

// A short text as upper-case hex of its enciphered UTF-16 form, and back.
wxString tEncryptString(const wchar_t* sText, const unsigned* pKey, unsigned uCycles);
std::wstring tEncryptStringW(const wchar_t* sText, const unsigned* pKey, unsigned uCycles);
wxString tDecryptString(const wchar_t* sHex, const unsigned* pKey, unsigned uCycles);
std::wstring tDecryptStringW(const wchar_t* sHex, const unsigned* pKey, unsigned uCycles);

// The key with which short texts (such as user passwords) are protected is
// a setting of the process, never a constant of the program: 32 hex digits,
// or empty (the default) for none. Setting an invalid text clears the key
// and answers false. The key is never logged.
bool tSetTextEncryptionKey(const std::wstring& sHexKey);
std::wstring tGetTextEncryptionKey();
// The key as four words; false (and the words untouched) when none is set.
bool tGetTextEncryptionKeyWords(unsigned* pKey);

// nCount bytes from index nFirst as upper-case hex, two digits per byte.
wxString tBinToHex(const unsigned char* pBytes, int nCount, int nFirst);
// A new zero-filled array of nCount bytes (freed with delete[]) read from
// the digit pairs of the text; missing or foreign digits count as 0.
unsigned char* tHexToBin(const wxString& sHex, int nCount);

// Standard Base64 without line breaks, and strict decoding (any foreign
// character, white space included, gives an empty result), cut at the
// first zero byte.
std::string tBase64Encode(const char* sText);
std::string tBase64Decode(const char* sText, int nLength);

// Raw binary file helpers, host byte order.
void wqWriteByte(FILE* pFile, int nValue);
void wqWriteInt32(FILE* pFile, int nValue);
int32_t wqReadInt32(FILE* pFile);
bool wqReadBytes(FILE* pFile, void* pBuffer, unsigned uCount);
