import { useCallback, useEffect, useRef, useState } from 'react';
import { contacts } from '../contactsService';
import { attributes } from '../attributes/attributesService';
import {
  applyCountries,
  applyOptions,
  emptyForm,
  FIXED_DEFAULT_IDS,
  formattedNumber,
  formFromContact,
  LABEL_KINDS,
  NO_OPTIONS,
  type ContactFormState,
  type Country,
  type KindOptions,
  type LabelOptions,
} from './contactForm';
import { contactLookups } from './formService';
import { answerMessage, isAbort, thrownMessage } from '../../session';

const KINDS = ['email', 'phone', 'address', 'paymentTerms'] as const;

/** Fills what arrived in: label defaults per kind, payment terms, address captions. */
function settle(f: ContactFormState, o: KindOptions, countries: Country[]): ContactFormState {
  return {
    ...f,
    phones: applyOptions(f.phones, FIXED_DEFAULT_IDS.phone, o.phone),
    emails: applyOptions(f.emails, FIXED_DEFAULT_IDS.email, o.email),
    addresses: applyCountries(applyOptions(f.addresses, FIXED_DEFAULT_IDS.address, o.address), countries),
    payment_terms_id: f.payment_terms_id || o.paymentTerms.defaultId || '',
  };
}

export interface ContactFormModel {
  form: ContactFormState;
  update: (change: (f: ContactFormState) => ContactFormState) => void;
  options: KindOptions;
  countries: Country[];
  /** The next code (create form). */
  nextCode: string;
  error: string;
  setError: (text: string) => void;
  /** Formats a phone row's number on the server when the row has a country and a number. */
  formatPhone: (key: number) => void;
  /** The labels and countries have been asked for (answered or failed). */
  lookupsDone: boolean;
}

/**
 * The shared loading of both contact forms: label options of every kind at once, then the
 * countries; the next code (create) or the record (edit) at the same time.
 */
export function useContactForm(nick: string, mode: 'create' | 'edit', id?: string, type = 0): ContactFormModel {
  const [form, setForm] = useState<ContactFormState>(() => (mode === 'create' ? emptyForm() : { ...emptyForm(), phones: [], emails: [], addresses: [] }));
  const [options, setOptions] = useState<KindOptions>(NO_OPTIONS);
  const [countries, setCountries] = useState<Country[]>([]);
  const [nextCode, setNextCode] = useState('');
  const [error, setError] = useState('');
  const [lookupsDone, setLookupsDone] = useState(false);
  // The latest lookups, for settling a record that arrives after them.
  const lookups = useRef({ options: NO_OPTIONS, countries: [] as Country[] });
  const formRef = useRef(form);
  useEffect(() => {
    formRef.current = form;
  }, [form]);

  useEffect(() => {
    const controller = new AbortController();
    const signal = controller.signal;
    const kindLoads = KINDS.map(async (k) => {
      try {
        const a = await attributes.ofKind(nick, LABEL_KINDS[k], { signal });
        // A kind that fails keeps the fixed default id and offers nothing.
        const o: LabelOptions = a.success ? a.value : { options: [] };
        if (signal.aborted) return;
        lookups.current.options = { ...lookups.current.options, [k]: o };
        setOptions(lookups.current.options);
        setForm((f) => settle(f, lookups.current.options, lookups.current.countries));
      } catch (e) {
        if (!isAbort(e)) console.error('Failed to load labels', e);
      }
    });
    void Promise.all(kindLoads).then(async () => {
      if (signal.aborted) return;
      try {
        const a = await contactLookups.countries(nick, { signal });
        if (signal.aborted || !a.success) return;
        lookups.current.countries = a.value;
        setCountries(lookups.current.countries);
        setForm((f) => settle(f, lookups.current.options, lookups.current.countries));
      } catch (e) {
        if (!isAbort(e)) console.error('Failed to load countries', e);
      } finally {
        if (!signal.aborted) setLookupsDone(true);
      }
    });

    if (mode === 'create') {
      contacts
        .nextCode(nick, type, { signal })
        .then((a) => {
          if (signal.aborted || !a.success) return;
          const d = a.body.data;
          const code =
            typeof d === 'string' ? d : d && typeof d === 'object' && typeof (d as { code?: unknown }).code === 'string' ? (d as { code: string }).code : '';
          setNextCode(code);
        })
        .catch((e: unknown) => !isAbort(e) && console.error('Failed to load the next code', e));
    } else if (id) {
      contacts
        .get(nick, id, { signal })
        .then((a) => {
          if (signal.aborted) return;
          if (!a.success) return setError(answerMessage(a, 'Failed to load contact'));
          setForm(settle(formFromContact(a.value), lookups.current.options, lookups.current.countries));
        })
        .catch((e: unknown) => !isAbort(e) && !signal.aborted && setError(thrownMessage(e, 'Failed to load contact')));
    }
    return () => controller.abort();
  }, [nick, mode, id, type]);

  const update = useCallback((change: (f: ContactFormState) => ContactFormState) => setForm(change), []);

  const formatPhone = useCallback(
    (key: number) => {
      const row = formRef.current.phones.find((p) => p.key === key);
      if (!row || row.country_id === '' || row.number.trim() === '') return;
      const typed = row.number;
      contactLookups
        .validatePhone(nick, row.country_id, typed)
        .then((a) => {
          const formatted = formattedNumber(a.ok, a.body);
          // Anything but a confirmed number leaves it as typed; so does typing on meanwhile.
          if (formatted === undefined) return;
          setForm((f) => ({ ...f, phones: f.phones.map((p) => (p.key === key && p.number === typed ? { ...p, number: formatted } : p)) }));
        })
        .catch(() => undefined);
    },
    [nick],
  );

  return { form, update, options, countries, nextCode, error, setError, formatPhone, lookupsDone };
}
