package org.hwid.hid;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * MountTable's reading of mountinfo lines: which file systems report owners
 * that the kernel does not check, found by device number, for a process of
 * uid 1000. The real FUSE file system is the packaging tier's hostile-base
 * test.
 */
class MountTableTest {

    private static final String EXT4 = "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n";
    private static final String TMPFS = "30 28 0:27 / /tmp rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=1024k\n";

    /** the table | the device looked up, as major:minor | the reason, or "" for none. */
    private static final String[][] CASES = {
        {EXT4 + TMPFS, "254:0", ""},
        {EXT4 + TMPFS, "0:27", ""},
        {EXT4 + "40 28 0:44 / /srv/x rw - fuse.sshfs host:/x rw,user_id=1001,group_id=1001\n", "0:44",
            "a FUSE file system (fuse.sshfs at /srv/x) mounted by uid 1001, neither root nor this user (uid 1000),"
                + " whose program reports its owners and modes"},
        {"40 28 0:44 / /srv/x rw shared:1 master:2 - fuse /dev/fuse rw,user_id=0,group_id=0,allow_other\n", "0:44",
            ""},
        {"40 28 0:44 / /srv/x rw - fuse.own own rw,user_id=1000,group_id=1000\n", "0:44", ""},
        {"40 28 0:44 / /srv/x rw - fuseblk /dev/sdb1 rw,user_id=4294967294\n", "0:44",
            "a FUSE file system (fuseblk at /srv/x) mounted by uid 4294967294, neither root nor this user"
                + " (uid 1000), whose program reports its owners and modes"},
        {"40 28 0:44 / /srv/x rw - fuse.odd odd rw,allow_other\n", "0:44",
            "a FUSE file system (fuse.odd at /srv/x) mounted by an unknown user, neither root nor this user"
                + " (uid 1000), whose program reports its owners and modes"},
        {"40 28 0:44 / /srv/a\\040b\\134c rw - fuse.x x rw,user_id=7\n", "0:44",
            "a FUSE file system (fuse.x at /srv/a b\\c) mounted by uid 7, neither root nor this user (uid 1000),"
                + " whose program reports its owners and modes"},
        {EXT4 + "41 28 0:50 / /home rw - nfs4 server:/home rw,vers=4.2\n", "0:50",
            "a network file system (nfs4 at /home) whose server reports its owners and modes"},
        {"41 28 0:50 / /home rw - nfs4 server:/home rw,vers=4.2\n", "0:5", ""},
        {"41 28 0:5 / /home rw - nfs4 server:/home rw,vers=4.2\n", "0:50", ""},
        {"42 28 259:65539 / /data rw - cifs //s/d rw\n", "259:65539",
            "a network file system (cifs at /data) whose server reports its owners and modes"},
        {"43 28 0:44 / /broken rw\n", "0:44", ""},
    };

    @TestFactory
    List<DynamicTest> fileSystemsWhoseOwnersAreReported() {
        List<DynamicTest> tests = new ArrayList<DynamicTest>();
        for (final String[] entry : CASES) {
            tests.add(DynamicTest.dynamicTest(entry[0].trim() + " @" + entry[1], () -> {
                byte[] table = entry[0].getBytes(StandardCharsets.UTF_8);
                String[] numbers = entry[1].split(":");
                long device = device(Long.parseLong(numbers[0]), Long.parseLong(numbers[1]));
                String reason = MountTable.reportedOwners(table, table.length, device, 1000);
                assertEquals(entry[2], reason == null ? "" : reason);
            }));
        }
        return tests;
    }

    /** glibc's makedev(). */
    private static long device(long major, long minor) {
        return (minor & 0xff) | ((major & 0xfff) << 8) | ((minor & ~0xffL) << 12) | ((major & ~0xfffL) << 32);
    }
}
