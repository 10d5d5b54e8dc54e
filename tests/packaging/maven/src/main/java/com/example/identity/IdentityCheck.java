package com.example.identity;

import java.nio.charset.StandardCharsets;

import org.hwid.hid.HidRecord;
import org.hwid.hid.HidUtil;

/**
 * Gets this machine's identity through org.hwid:hwid and decodes it with the
 * key given as -Dhwid.key; prints the record, the JVM's word size and the jar
 * HidUtil came from, for maven.sh to compare.
 */
public final class IdentityCheck {

    private IdentityCheck() {
    }

    public static void main(String[] args) {
        HidRecord record = HidRecord.decode(HidUtil.getCryptedHid(), System.getProperty("hwid.key"));
        System.out.println("record: " + new String(record.getRecord(), StandardCharsets.ISO_8859_1));
        System.out.println("bits: " + System.getProperty("sun.arch.data.model"));
        System.out.println("jar: " + HidUtil.class.getProtectionDomain().getCodeSource().getLocation().getPath());
    }
}
