#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process that holds a lock file (flock) as another running Lumivox would, its PID and
// `texto` written in it, until it is killed (kill -9: no clean-up of its own) or this ends.
class TravaOutroProcesso
{
public:
    TravaOutroProcesso(const QString &trava, const QByteArray &texto)
    {
        const QByteArray caminho = QFile::encodeName(trava);
        int pronto[2];
        if (::pipe(pronto) != 0)
            return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT, 0600);
            ::flock(fd, LOCK_EX);
            const QByteArray conteudo = QByteArray::number(::getpid()) + '\n' + texto;
            if (::ftruncate(fd, 0) != 0 || ::write(fd, conteudo.constData(), size_t(conteudo.size())) < 0)
                ::_exit(1);
            char c = 'x';
            if (::write(pronto[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        char c;
        if (pid > 0 && ::read(pronto[0], &c, 1) == 1)
            m_pid = pid;
        ::close(pronto[0]);
        ::close(pronto[1]);
    }
    ~TravaOutroProcesso() { matar(); }
    TravaOutroProcesso(const TravaOutroProcesso &) = delete;
    TravaOutroProcesso &operator=(const TravaOutroProcesso &) = delete;

    // 0 when the child could not be started or did not take the lock.
    pid_t pid() const { return m_pid; }

    void matar()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};
